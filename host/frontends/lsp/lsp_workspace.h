// What the language server knows: the documents the editor has open (their
// unsaved text), the variable map the scenarios are read against, the
// period they start with, and the workspace folder whose scenarios are
// searched for references.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lsp_text.h"
#include "variable_map.h"

namespace qvsim::lsp {

struct Document {
  std::string uri;
  std::string path;  // normal_path of the file it stands for
  Text text;
  int64_t version = 0;
};

class Workspace {
 public:
  // Finds the map as qvsim run does: given, or beside the module (given, or
  // the default one beside qvsim). The error is kept for the diagnostics.
  void load_map(const std::string& module_path, const std::string& map_path);
  const VariableMap* map() const { return map_ ? &*map_ : nullptr; }
  // A name's description for hover and completion (lsp_names.h), made once
  // when the map is loaded: completion offers up to every name at once.
  const std::string& description(const Variable& v) const { return descriptions_[&v - map_->variables().data()]; }
  const std::string& map_error() const { return map_error_; }

  void set_root(std::string root) { root_ = std::move(root); }
  const std::string& root() const { return root_; }
  int64_t start_period() const { return 100'000'000; }  // qvsim run's default
  // initializationOptions "requirements": the requirements list the tags are written against.
  void set_requirements_option(std::string path) { requirements_ = std::move(path); }
  const std::string& requirements_option() const { return requirements_; }

  Document& open(const std::string& uri, const std::string& path, std::string text, int64_t version);
  void close(const std::string& uri);
  const Document* find(const std::string& uri) const;
  Document* find(const std::string& uri);
  // The open document of a path, if any.
  const Document* at_path(const std::string& path) const;
  const std::map<std::string, Document>& documents() const { return docs_; }
  // Every open document's text by its path, for the reader.
  const std::map<std::string, std::string>& texts() const { return texts_; }
  void changed(const Document& d) { texts_[d.path] = d.text.whole(); }

 private:
  std::optional<VariableMap> map_;
  std::string map_error_;
  std::vector<std::string> descriptions_;
  std::string root_;
  std::string requirements_;
  std::map<std::string, Document> docs_;  // by URI
  std::map<std::string, std::string> texts_;
};

// The period in force on line n of a document, from its period lines above
// (a restore's or an include's period is not followed here).
int64_t period_at(const Workspace& w, const Document& d, size_t n);

}  // namespace qvsim::lsp
