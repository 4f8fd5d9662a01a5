/*
 * Serves completion and hover inside requirement tags from two sources: the requirements list and
 * the tags already present in the workspace's scenarios. Both requests first ask id_at for the id
 * around the cursor and give null outside a tag's ids, so the caller can tell that the tag code
 * has no answer. They then read the list through list_for and collect the uses through tagged.
 * Nothing is cached: each request that gets this far reads the list and the scenarios again.
 */
#include "lsp_requirements.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "lsp_navigation.h"
#include "requirement_tag.h"
#include "requirements_list.h"

namespace qvsim::lsp {

namespace {

using nlohmann::json;

// The cast is needed because isalnum is undefined for negative values, which bytes of non-ASCII
// text can be where char is signed.
bool id_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'; }

// The list the document's tags are written against, if one is found and reads well.
std::optional<RequirementsList> list_for(const Workspace& w, const Document& d) {
  namespace fs = std::filesystem;
  // A configured path shuts out the default places. Without one, the workspace folder is tried
  // before the document's own folder.
  std::vector<fs::path> candidates;
  if (!w.requirements_option().empty()) {
    const fs::path given(w.requirements_option());
    candidates.push_back(given.is_absolute() || w.root().empty() ? given : fs::path(w.root()) / given);
  } else {
    if (!w.root().empty()) candidates.push_back(fs::path(w.root()) / "requirements.csv");
    candidates.push_back(fs::path(d.path).parent_path() / "requirements.csv");
  }
  for (const fs::path& p : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) continue;
    std::vector<std::string> errors;
    // The first candidate that is a regular file decides. If it does not read well, the next one
    // is not tried, and the errors are dropped here.
    return read_requirements_list(p.generic_string(), errors);
  }
  return std::nullopt;
}

// Where a tag names an id: a file and line, and whether it names the whole file.
struct Place {
  std::string path;
  size_t line;
  bool whole_file;
};

// Every id the workspace's scenarios tag, in the order first found, with
// its places; skip: a line to leave out (the one being typed).
std::vector<std::pair<std::string, std::vector<Place>>> tagged(const Workspace& w, const Place& skip) {
  // A vector searched from the front keeps the ids in the order they were found, which a map would
  // lose.
  std::vector<std::pair<std::string, std::vector<Place>>> out;
  each_scenario(w, [&](const std::string&, const std::string& path, const Text& t) {
    for (size_t n = 0; n < t.line_count(); ++n) {
      if (path == skip.path && n == skip.line) continue;
      const std::string_view line = t.line(n);
      // A cheap text search spares most lines the full reading of a tag.
      if (line.find(kVerifiesWord) == std::string_view::npos) continue;
      const RequirementTag tag = read_requirement_tag(line);
      for (const std::string& id : tag.ids) {
        auto at = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == id; });
        if (at == out.end()) at = out.insert(out.end(), {id, {}});
        // n counts from zero; hover adds one when it shows the line.
        at->second.push_back({path, n, tag.own_line});
      }
    }
  });
  return out;
}

// The id's bytes around byte in a tag's ids, or nullopt outside them.
std::optional<std::pair<size_t, size_t>> id_at(std::string_view line, size_t byte) {
  const RequirementTag tag = read_requirement_tag(line);
  if (!tag.present || byte < tag.ids_at) return std::nullopt;
  // The cursor may lie past the end of the line, hence the clamp. In "# verifies: A-1, B-2", byte
  // 14 gives 12 to 15. Byte 16, between comma and space, gives the empty range 16 to 16, which
  // completion accepts and hover refuses.
  size_t begin = std::min(byte, line.size()), end = begin;
  while (begin > tag.ids_at && id_char(line[begin - 1])) --begin;
  while (end < line.size() && id_char(line[end])) ++end;
  return std::make_pair(begin, end);
}

// A path as a person reads it: from the workspace folder, with '/' (a
// file found under the folder on Windows is named with '\\').
std::string shown_path(const Workspace& w, const std::string& path) {
  const std::string p = std::filesystem::path(path).generic_string();
  // The slash at the end keeps a root "/work" from matching "/workshop/a.qvs".
  const std::string root = w.root().empty() ? "" : std::filesystem::path(w.root()).generic_string() + "/";
  return !root.empty() && p.rfind(root, 0) == 0 ? p.substr(root.size()) : p;
}

}  // namespace

json complete_tag(const Workspace& w, const Document& d, size_t n, size_t byte) {
  const std::string_view line = d.text.line(n);
  const auto at = id_at(line, byte);
  if (!at) return nullptr;
  // The ids the tag names already, but the one being typed.
  std::vector<std::string> written;
  const size_t from = read_requirement_tag(line).ids_at;
  for (size_t i = from; i < line.size();) {
    while (i < line.size() && !id_char(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && id_char(line[j])) ++j;
    // The id at the cursor is left out of written, otherwise an id typed in full would no longer
    // be offered.
    if (j > i && i != at->first) written.emplace_back(line.substr(i, j - i));
    i = j;
  }
  // The edit replaces the text from the id's start to the cursor; whatever follows the cursor
  // stays.
  const json range{{"start", {{"line", n}, {"character", d.text.column_at(n, at->first)}}},
                   {"end", {{"line", n}, {"character", d.text.column_at(n, byte)}}}};
  json items = json::array();
  auto add = [&](const std::string& id, const std::string& detail) {
    if (std::find(written.begin(), written.end(), id) != written.end()) return;
    // Recording each offered id makes a later add of the same id do nothing.
    written.push_back(id);
    json item = json::object();
    item["label"] = id;
    item["kind"] = 21;  // Constant
    item["detail"] = detail;
    item["textEdit"] = {{"range", range}, {"newText", id}};
    items.push_back(std::move(item));
  };
  const auto list = list_for(w, d);
  // The current line is skipped so that a half-typed id does not come back as a suggestion.
  const auto used = tagged(w, {d.path, n, false});
  // The list goes first, so a listed id shows its title. The loop over used then adds only ids the
  // list lacks, which is why its detail may say so whenever a list exists.
  if (list)
    for (const Requirement& r : list->items) add(r.id, r.title.empty() ? "requirement" : r.title);
  for (const auto& [id, places] : used)
    add(id, std::string(list ? "not in the requirements list; " : "") + "tagged in " + std::to_string(places.size()) +
                (places.size() == 1 ? " place" : " places"));
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

json hover_tag(const Workspace& w, const Document& d, size_t n, size_t byte) {
  const std::string_view line = d.text.line(n);
  const auto at = id_at(line, byte);
  // An empty range means the cursor touches no id, for example between two separators.
  if (!at || at->first == at->second) return nullptr;
  const std::string id(line.substr(at->first, at->second - at->first));
  std::string text = "**" + id + "**";
  // Without a readable list the text says nothing about one, instead of calling the id unlisted.
  if (const auto list = list_for(w, d)) {
    const Requirement* r = list->find(id);
    text += r ? (r->title.empty() ? "" : ": " + r->title) + "\n\nin " + shown_path(w, list->path) + ", line " +
                    std::to_string(r->line)
              : "\n\nnot in the requirements list " + shown_path(w, list->path);
  }
  std::string elsewhere;
  // The hovered line is skipped, so the places shown are other lines only.
  for (const auto& [tagged_id, places] : tagged(w, {d.path, n, false})) {
    if (tagged_id != id) continue;
    for (const Place& p : places)
      elsewhere += "\n- " + shown_path(w, p.path) + ":" + std::to_string(p.line + 1) + (p.whole_file ? " (the whole file)" : "");
  }
  text += elsewhere.empty() ? "\n\nno other tag names it" : "\n\nalso verified at:" + elsewhere;
  // The range covers the whole id, unlike completion's, which stops at the cursor.
  const json range{{"start", {{"line", n}, {"character", d.text.column_at(n, at->first)}}},
                   {"end", {{"line", n}, {"character", d.text.column_at(n, at->second)}}}};
  return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range}};
}

}  // namespace qvsim::lsp
