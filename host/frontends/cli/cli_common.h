// What the command-line front ends share: finding the module and its map,
// and reading lists of names as a person types them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "variable_map.h"

namespace qvsim::cli {

// Where qvsim looks for the module when no --module is given: beside itself
// (a build tree, or a Windows folder), then the installed layout's
// lib/qv32code next to its bin folder.
std::vector<std::string> module_places();
// The first of those that holds the module (the first if none does).
std::string default_module_path();

struct Loaded {
  std::optional<VariableMap> map;
  std::optional<LoadedModule> module;
};
// Loads the map (beside the module unless map_path is given) and, if
// with_module, the module; prints why not to standard error.
bool load(const std::string& module_path, std::string map_path, bool with_module, Loaded& out);

// For a command that takes no arguments (dap, lsp): first argument --help or
// -h, the help printed and 0; any other, why not and 2; none, nothing.
std::optional<int> refuse_arguments(int argc, char** argv, const char* command, const char* help);

// "A, B,C" -> {"A", "B", "C"}
std::vector<std::string> split_list(const std::string& list);

// Looks up every name of a list ("all": every variable of the map); prints
// unknown ones with suggestions.
bool names(const VariableMap& map, const std::string& list, const char* option, std::vector<const Variable*>& out);

// "3" or "3-5" as a cycle range.
bool cycle_range(const std::string& text, uint64_t& from, uint64_t& to);

// --shard K/N: the K-th of N slices of the files (every N-th from the K-th);
// false if text is not K/N with 1 <= K <= N.
bool shard(const std::string& text, std::vector<std::string>& files);

// Whether a file can be written at path, found without changing a file
// that is there (it is created, empty, if there is none: created says so).
bool can_write_later(const std::string& path, bool& created);

}  // namespace qvsim::cli
