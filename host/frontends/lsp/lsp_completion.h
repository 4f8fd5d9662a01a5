// Completion: what may stand in the word being typed, from the words before
// it on its line (see lsp_context.h): the commands; the names a command
// takes (set: host variables only; force: the names with a force point;
// conditions: every name), each with its type, role, unit and meaning;
// values in the name's type; durations in whole cycles of the period in
// force; snapshot names; scenario files and tables beside the document.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

#include "lsp_workspace.h"

namespace qvsim::lsp {

// The protocol's CompletionList for the cursor at byte of line n.
nlohmann::json complete(const Workspace& w, const Document& d, size_t n, size_t byte);
// completionItem/resolve: a name's item with its documentation (hover's text).
nlohmann::json resolve(const Workspace& w, nlohmann::json item);

}  // namespace qvsim::lsp
