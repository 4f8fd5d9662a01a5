// The editor's documents: opened, changed (whole, or by ranges) and
// closed; after each, the diagnostics of the documents it concerns (itself,
// and those that include it) read again, merged by the file they lie in
// and sent for each file whose list changed.
#include <algorithm>
#include <climits>

#include "lsp_protocol.h"
#include "lsp_server.h"
#include "lsp_uri.h"

namespace qvsim::lsp {

namespace {

using nlohmann::json;

// The path a document's URI stands for; a URI that is not a file's (an
// unsaved buffer) is its own key, and what it includes is read beside
// the working folder.
std::string path_for(const std::string& uri) { return path_of_uri(uri).value_or(normal_path(uri)); }

// A ranged change applied to text; the range is clamped to the text.
std::string apply(const Text& t, const json& range, const std::string& with) {
  auto offset = [&](const json& at) {
    const auto line = static_cast<size_t>(integer_at(at, "line", 0, 2147483647));
    if (line >= t.line_count()) return t.whole().size();
    const size_t start = static_cast<size_t>(t.line(line).data() - t.whole().data());
    return start + t.byte_at(line, static_cast<size_t>(integer_at(at, "character", 0, 2147483647)));
  };
  const size_t from = offset(object_at(range, "start")), to = offset(object_at(range, "end"));
  if (to < from) throw RequestError{kInvalidParams, "the change's range ends before it starts"};
  return t.whole().substr(0, from) + with + t.whole().substr(to);
}

json to_json(const Workspace& w, const Diagnostic& d) {
  auto span = [](size_t line, size_t a, size_t b) {
    return json{{"start", {{"line", line}, {"character", a}}}, {"end", {{"line", line}, {"character", b}}}};
  };
  json out{{"range", span(d.line, d.begin, d.end)}, {"severity", 1}, {"source", "qvsim"}, {"message", d.message}};
  if (!d.related_path.empty()) {
    const Document* open = w.at_path(d.related_path);
    const json where{{"uri", open ? open->uri : uri_of_path(d.related_path)}, {"range", span(d.related_line, 0, 0)}};
    out["relatedInformation"] = json::array({{{"location", where}, {"message", "the mistake"}}});
  }
  return out;
}

}  // namespace

void LspServer::did_open(const json& params) {
  const json& doc = object_at(params, "textDocument");
  const std::string uri = string_at(doc, "uri");
  workspace_.open(uri, path_for(uri), string_at(doc, "text"), integer_at(doc, "version", INT32_MIN, INT32_MAX));
  publish(uri);
}

void LspServer::did_change(const json& params) {
  const json& doc = object_at(params, "textDocument");
  const std::string uri = string_at(doc, "uri");
  Document* d = workspace_.find(uri);
  if (!d) return;
  const json& changes = params.at("contentChanges");
  if (!changes.is_array()) throw RequestError{kInvalidParams, "'contentChanges' is not an array"};
  Text text = d->text;
  for (const json& c : changes) {
    const std::string with = string_at(c, "text");
    text = Text(c.contains("range") ? apply(text, object_at(c, "range"), with) : with);
  }
  d->text = std::move(text);
  if (doc.contains("version") && doc["version"].is_number_integer()) d->version = doc["version"].get<int64_t>();
  workspace_.changed(*d);
  publish(uri);
}

void LspServer::did_close(const json& params) {
  const std::string uri = string_at(object_at(params, "textDocument"), "uri");
  workspace_.close(uri);
  publish(uri);
}

void LspServer::publish(const std::string& changed_uri) {
  const std::string changed_path = path_for(changed_uri);
  for (auto it = diagnosed_.begin(); it != diagnosed_.end();)
    it = workspace_.find(it->first) ? std::next(it) : diagnosed_.erase(it);
  for (const auto& [uri, doc] : workspace_.documents()) {
    const auto known = diagnosed_.find(uri);
    if (known != diagnosed_.end() && doc.path != changed_path && !known->second.read.count(changed_path)) continue;
    Diagnosed d;
    d.found = diagnose(workspace_, doc, &d.read);
    diagnosed_[uri] = std::move(d);
  }
  std::map<std::string, json> now;  // by path
  for (const auto& [uri, diagnosed] : diagnosed_) {
    for (const auto& [path, list] : diagnosed.found) {
      json& into = now.try_emplace(path, json::array()).first->second;
      for (const Diagnostic& d : list) {
        json j = to_json(workspace_, d);
        if (std::find(into.begin(), into.end(), j) == into.end()) into.push_back(std::move(j));
      }
    }
  }
  for (const auto& [path, list] : published_)
    if (!now.count(path)) now[path] = json::array();  // no longer found: cleared
  for (const auto& [path, list] : now) {
    const auto last = published_.find(path);
    if (path != changed_path && last != published_.end() && last->second == list) continue;
    const Document* open = workspace_.at_path(path);
    json p{{"uri", open ? open->uri : path == changed_path ? changed_uri : uri_of_path(path)}, {"diagnostics", list}};
    if (open) p["version"] = open->version;
    channel_.write({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", std::move(p)}});
  }
  for (auto& [path, list] : now)
    if (list.empty()) published_.erase(path);
    else published_[path] = std::move(list);
}

}  // namespace qvsim::lsp
