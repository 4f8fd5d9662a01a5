// One scenario open in the language server's workspace over the real map,
// and what completion offers and a hover says at a place in it.
#pragma once

#include <string>
#include <vector>

#include "lsp_completion.h"
#include "lsp_hover.h"

namespace qvtest {

struct LspFixture {
  qvsim::lsp::Workspace w;
  qvsim::lsp::Document* d = nullptr;
  // root: the workspace folder, or empty for none.
  LspFixture(const std::string& text, const std::string& path, const std::string& root = "") {
    w.load_map(QV_MODULE_PATH, QV_MAP_PATH);
    if (!root.empty()) w.set_root(root);
    d = &w.open("file://" + path, path, text, 1);
  }
  std::vector<std::string> labels(size_t line, size_t column) {
    std::vector<std::string> out;
    const auto list = qvsim::lsp::complete(w, *d, line, d->text.byte_at(line, column));
    for (const auto& i : list["items"]) out.push_back(i["label"]);
    return out;
  }
  std::string hover(size_t line, size_t column) {
    const auto h = qvsim::lsp::hover(w, *d, line, d->text.byte_at(line, column));
    return h.is_null() ? "" : h["contents"]["value"].get<std::string>();
  }
};

}  // namespace qvtest
