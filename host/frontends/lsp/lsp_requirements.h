// Requirement tags in the editor: after "# verifies:" (and after a comma or
// a space in a tag) completion offers the ids of the requirements list
// (initializationOptions "requirements", else a requirements.csv in the
// workspace folder or beside the scenario) and those the workspace's
// scenarios already tag; hover on an id shows its title and where else it
// is verified. A tag's mistakes are the reader's, in the diagnostics.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

#include "lsp_workspace.h"

namespace qvsim::lsp {

// A CompletionList when the cursor (byte of line n) is in a tag's ids, else null.
nlohmann::json complete_tag(const Workspace& w, const Document& d, size_t n, size_t byte);
// A Hover for the id under the cursor in a tag, else null.
nlohmann::json hover_tag(const Workspace& w, const Document& d, size_t n, size_t byte);

}  // namespace qvsim::lsp
