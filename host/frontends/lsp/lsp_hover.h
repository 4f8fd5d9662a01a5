// Hover: what the word under the cursor is. A name: its type, role, offset,
// initial value, meaning, what feeds it and its force point; a value of a
// status byte: its bits; a duration: its cycles at the period in force and
// its ticks; a command: what it does.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

#include "lsp_workspace.h"

namespace qvsim::lsp {

// The protocol's Hover for the cursor at byte of line n, or null.
nlohmann::json hover(const Workspace& w, const Document& d, size_t n, size_t byte);

// The name (letters, digits, _ and .) around byte of line, and where it lies.
Word name_at(std::string_view line, size_t byte);

}  // namespace qvsim::lsp
