/*
 * Answers where things are in scenarios by reading their lines as words, without running them. A
 * cursor is resolved to a file or a snapshot line, a document is folded into a tree of symbols,
 * and a name is searched through the scenarios that each_scenario visits. Positions are bytes
 * internally and pass through range_of before they leave as protocol ranges. Open documents take
 * precedence over their files on disk, so unsaved text is what gets searched.
 */
#include "lsp_navigation.h"

#include <filesystem>
#include <set>

#include "lsp_hover.h"
#include "lsp_uri.h"
#include "whole_file.h"

namespace qvsim::lsp {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json range_of(const Text& t, size_t n, size_t begin, size_t end) {
  // begin and end are bytes; column_at turns them into the characters the client counts. Passing
  // bytes straight through would shift the range on lines with non-ASCII text.
  return {{"start", {{"line", n}, {"character", t.column_at(n, begin)}}},
          {"end", {{"line", n}, {"character", t.column_at(n, end)}}}};
}

json location(const std::string& uri, json range) { return {{"uri", uri}, {"range", std::move(range)}}; }

std::string uri_for(const Workspace& w, const std::string& path) {
  // An open document is named by the URI it is held under, so the client recognises it as the one
  // it has open; only other paths get a URI built here.
  const Document* open = w.at_path(path);
  return open ? open->uri : uri_of_path(path);
}

// A path as an include line names it: beside the document unless absolute.
std::string named_path(const Document& d, const std::string& named) {
  // A leading slash of either kind or a drive such as "C:" makes the path absolute.
  if (named[0] == '/' || named[0] == '\\' || (named.size() > 1 && named[1] == ':')) return normal_path(named);
  // The document's folder is kept with its slash: "/a/b.qvs" and "c.qvs" give "/a/c.qvs". Without
  // a slash, npos + 1 wraps to 0 and the prefix is empty.
  return normal_path(d.path.substr(0, d.path.rfind('/') + 1) + named);
}

json snapshot_of(const Document& d, size_t n, const std::string& name) {
  std::optional<size_t> found;
  for (size_t k = 0; k < d.text.line_count(); ++k) {
    const auto w = words_of(d.text.line(k));
    if (w.size() == 2 && w[0].text == "snapshot" && w[1].text == name && (!found || k < n)) found = k;
  }
  if (!found) return nullptr;
  const auto w = words_of(d.text.line(*found));
  return location(d.uri, range_of(d.text, *found, w[1].begin, w[1].end));
}

json symbol(const Text& t, size_t n, const std::vector<Word>& w, const std::string& name, const std::string& detail, int kind) {
  // w must not be empty. The range spans the first to the last word and so encloses the selection
  // range, which is the argument or, without one, the command.
  const json whole = range_of(t, n, w.front().begin, w.back().end);
  return {{"name", name}, {"detail", detail}, {"kind", kind}, {"range", whole},
          {"selectionRange", range_of(t, n, w.size() > 1 ? w[1].begin : w[0].begin, w.size() > 1 ? w[1].end : w[0].end)},
          {"children", json::array()}};
}

// Every use of name in a text, added to out.
void uses(const Text& t, const std::string& uri, const std::string& name, json& out) {
  for (size_t n = 0; n < t.line_count(); ++n) {
    const std::string_view line = t.line(n);
    if (line.find(name) == std::string_view::npos) continue;
    size_t comment = 0;
    words_of(line, &comment);
    // Matches at or past the start of the comment are not counted.
    for (size_t at = line.find(name); at != std::string_view::npos && at < comment; at = line.find(name, at + 1)) {
      // The match is widened to the full name around it, so looking for "A.B" does not report the
      // front part of "A.B2".
      const Word found = name_at(line, at);
      if (found.begin == at && found.text == name) out.push_back(location(uri, range_of(t, n, at, at + name.size())));
    }
  }
}

bool skipped_folder(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.empty() || name[0] == '.' || name == "node_modules" || name == "build";
}

}  // namespace

json definition(const Workspace& w, const Document& d, size_t n, size_t byte) {
  const auto words = words_of(d.text.line(n));
  // A cursor directly behind the argument's last letter still counts as on it.
  if (words.size() < 2 || byte < words[1].begin || byte > words[1].end) return nullptr;
  const std::string& command = words[0].text;
  if (command == "restore") return snapshot_of(d, n, words[1].text);
  if (command != "include" && command != "play") return nullptr;
  const std::string path = named_path(d, words[1].text);
  std::error_code ec;
  // An open document is accepted even when no such file is on disk. The error code keeps a failed
  // file check from throwing, so it ends in null.
  if (!w.at_path(path) && !fs::is_regular_file(path, ec)) return nullptr;
  return location(uri_for(w, path), {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}});
}

json symbols(const Document& d) {
  json top = json::array();
  std::vector<json> open;  // repeat blocks not yet ended
  // A finished symbol goes to the innermost repeat still open, or to the top level when there is
  // none.
  auto add = [&](json s) { (open.empty() ? top : open.back()["children"]).push_back(std::move(s)); };
  for (size_t n = 0; n < d.text.line_count(); ++n) {
    const auto w = words_of(d.text.line(n));
    if (w.empty()) continue;
    const std::string& c = w[0].text;
    const std::string arg = w.size() > 1 ? w[1].text : "";
    if (c == "snapshot" && w.size() > 1) add(symbol(d.text, n, w, arg, "snapshot", 24));
    else if ((c == "include" || c == "play") && w.size() > 1) add(symbol(d.text, n, w, arg, c, 1));
    else if (c == "repeat") open.push_back(symbol(d.text, n, w, "repeat " + arg, "repeat", 3));
    else if (c == "end" && !open.empty()) {
      json block = std::move(open.back());
      // The block must leave the stack before add runs, or it would be put among its own children.
      open.pop_back();
      // The range grows to the end line so that it encloses the children gathered since.
      block["range"]["end"] = {{"line", n}, {"character", d.text.column_at(n, w.back().end)}};
      add(std::move(block));
    }
  }
  // Closing from the innermost outwards puts each block into the one around it before that one is
  // moved in turn.
  while (!open.empty()) {  // a repeat without its end reaches the end of the file
    json block = std::move(open.back());
    open.pop_back();
    add(std::move(block));
  }
  return top;
}

void each_scenario(const Workspace& w, const ScenarioVisit& visit) {
  // Paths already visited. Open documents enter first, so the walk below does not visit them again
  // with the text on disk.
  std::set<std::string> done;
  for (const auto& [uri, doc] : w.documents())
    if (done.insert(doc.path).second) visit(uri, doc.path, doc.text);
  std::error_code ec;
  if (w.root().empty()) return;
  fs::recursive_directory_iterator it(w.root(), fs::directory_options::skip_permission_denied, ec), end;
  size_t entries = 0;
  // Files and folders count towards kMaxEntries, and scenario files towards kMaxFiles even when
  // they were visited as open documents. An error while advancing ends the walk quietly with what
  // was found so far.
  for (size_t files = 0; !ec && it != end && files < kMaxFiles && ++entries <= kMaxEntries; it.increment(ec)) {
    if (it->is_directory(ec)) {
      // This takes effect at the next increment, so nothing below the folder is entered or
      // counted.
      if (skipped_folder(it->path())) it.disable_recursion_pending();
      continue;
    }
    if (it->path().extension() != ".qvs") continue;
    ++files;
    const std::string path = normal_path(it->path().string());
    if (!done.insert(path).second) continue;
    if (const auto text = read_whole_file(path)) visit(uri_of_path(path), path, Text(*text));
  }
}

json references(const Workspace& w, const Document& d, size_t n, size_t byte) {
  const Word name = name_at(d.text.line(n), byte);
  json out = json::array();
  // A word the map does not know, or a missing map, gives an empty list rather than null, without
  // walking the folder.
  if (name.text.empty() || !w.map() || !w.map()->find(name.text)) return out;
  each_scenario(w, [&](const std::string& uri, const std::string&, const Text& t) { uses(t, uri, name.text, out); });
  return out;
}

}  // namespace qvsim::lsp
