// Finding one's way in scenarios: the definition of an include or play path
// (the file) and of restore NAME (its snapshot); the document's symbols
// (snapshots, includes, plays, repeat blocks with what they hold); and the
// references of a name in the workspace's scenarios.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <nlohmann/json.hpp>

#include "lsp_workspace.h"

namespace qvsim::lsp {

// A Location, or null where the cursor is on nothing that has one.
nlohmann::json definition(const Workspace& w, const Document& d, size_t n, size_t byte);
// DocumentSymbol[], repeat blocks holding their lines' symbols.
nlohmann::json symbols(const Document& d);
// Location[] of every use of the map's name at the cursor: the open
// documents, and the .qvs files under the workspace folder (hidden folders,
// node_modules and build left out; at most kMaxFiles scenario files among
// the first kMaxEntries files and folders).
nlohmann::json references(const Workspace& w, const Document& d, size_t n, size_t byte);

// Visits the open documents, then the .qvs files under the workspace
// folder (within the limits below), each once.
using ScenarioVisit = std::function<void(const std::string& uri, const std::string& path, const Text& text)>;
void each_scenario(const Workspace& w, const ScenarioVisit& visit);

inline constexpr size_t kMaxFiles = 5000;
inline constexpr size_t kMaxEntries = 200000;

}  // namespace qvsim::lsp
