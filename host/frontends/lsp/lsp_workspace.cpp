/*
 * Keeps the open documents by URI, with a second map of their texts by path that has to follow
 * every open and close. It also loads the variable map with its descriptions, and works out the
 * period that holds at a given line.
 */
#include "lsp_workspace.h"

#include <filesystem>

#include "lsp_names.h"
#include "values.h"

namespace qvsim::lsp {

void Workspace::load_map(const std::string& module_path, const std::string& map_path) {
  const std::string path =
      map_path.empty() ? std::filesystem::path(module_path).replace_extension(".vars").string() : map_path;
  map_ = VariableMap::load(path, map_error_);
  // Filled in the order of map_->variables(), since description() finds an entry by its variable's
  // position there.
  descriptions_.clear();
  if (!map_) return;
  map_error_.clear();
  for (const Variable& v : map_->variables()) descriptions_.push_back(describe(*map_, v));
}

Document& Workspace::open(const std::string& uri, const std::string& path, std::string text, int64_t version) {
  // A file opened under a second URI keeps one text: the later one.
  Document& d = docs_[uri];
  d = Document{uri, path, Text(std::move(text)), version};
  changed(d);
  return d;
}

void Workspace::close(const std::string& uri) {
  const auto it = docs_.find(uri);
  if (it == docs_.end()) return;
  const std::string path = it->second.path;
  docs_.erase(it);
  texts_.erase(path);
  // Another URI may still have this path open; its text then takes the place of the one just
  // erased.
  if (const Document* other = at_path(path)) changed(*other);
}

const Document* Workspace::find(const std::string& uri) const {
  const auto it = docs_.find(uri);
  return it == docs_.end() ? nullptr : &it->second;
}

Document* Workspace::find(const std::string& uri) {
  const auto it = docs_.find(uri);
  return it == docs_.end() ? nullptr : &it->second;
}

const Document* Workspace::at_path(const std::string& path) const {
  for (const auto& [uri, d] : docs_)
    if (d.path == path) return &d;
  return nullptr;
}

int64_t period_at(const Workspace& w, const Document& d, size_t n) {
  int64_t period = w.start_period();
  // Only the lines above n count, and the last valid one wins. A duration that does not parse, or
  // is under 1'000'000 ns (1 ms), leaves the earlier period in force.
  for (size_t k = 0; k < n && k < d.text.line_count(); ++k) {
    const auto words = words_of(d.text.line(k));
    if (words.size() == 2 && words[0].text == "period")
      if (const auto ns = parse_duration_ns(words[1].text); ns && *ns >= 1'000'000) period = *ns;
  }
  return period;
}

}  // namespace qvsim::lsp
