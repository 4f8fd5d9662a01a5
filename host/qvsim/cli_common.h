// What the command-line front ends share: finding the module and its map,
// and reading lists of names as a person types them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "variable_map.h"

namespace qvsim::cli {

std::string default_module_path();

struct Loaded {
  std::optional<VariableMap> map;
  std::optional<LoadedModule> module;
};
// Loads the map (beside the module unless map_path is given) and, if
// with_module, the module; prints why not to standard error.
bool load(const std::string& module_path, std::string map_path, bool with_module, Loaded& out);

// "A, B,C" -> {"A", "B", "C"}
std::vector<std::string> split_list(const std::string& list);

// Looks up every name of a list ("all": every variable of the map); prints
// unknown ones with suggestions.
bool names(const VariableMap& map, const std::string& list, const char* option, std::vector<const Variable*>& out);

// "3" or "3-5" as a cycle range.
bool cycle_range(const std::string& text, uint64_t& from, uint64_t& to);

}  // namespace qvsim::cli
