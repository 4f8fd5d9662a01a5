// qvsim vars: every name a scenario can use, with its role, type, initial
// value, meaning and what feeds it; as a table or as JSON for tools.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "cli_common.h"
#include "text.h"
#include "values.h"

namespace qvsim::cli {

// Loads the map alone (with_module is false), so names can be listed without opening the module;
// --module still matters, since the map is sought beside it when --map is absent.
int vars(int argc, char** argv) {
  std::string filter, map_path, module_path = default_module_path();
  bool json = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf(
          "usage: qvsim vars [--json] [--map PATH] [--module PATH] [TEXT]\n"
          "Lists every variable whose name contains TEXT (any case): offset, type, role,\n"
          "initial value, and its meaning or what feeds it. Roles: host (written by the\n"
          "host), parameter and input (written by the program before every block call),\n"
          "internal (an element result), result (a block output), timer.\n");
      return 0;
    }
    // Words that do not start with a double dash become the filter, and a later one replaces an
    // earlier one. --map without a value after it falls through to the unknown option branch.
    if (a == "--json") json = true;
    else if ((a == "--map" || a == "--module") && i + 1 < argc) (a == "--map" ? map_path : module_path) = argv[++i];
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "qvsim: unknown option %s (see qvsim vars --help)\n", a.c_str());
      return 2;
    } else filter = upper(a);
  }
  Loaded loaded;
  if (!load(module_path, map_path, false, loaded)) return 2;
  const VariableMap& map = *loaded.map;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Variable& v : map.variables()) {
    // Both sides are in upper case, so mot finds a name that holds Mot or MOT.
    if (!filter.empty() && upper(v.name).find(filter) == std::string::npos) continue;
    const std::string initial = format_value(Value{v.type, v.initial});
    if (json) {
      nlohmann::ordered_json j;
      j["name"] = v.name;
      j["offset"] = v.offset;
      j["size"] = v.size;
      j["type"] = type_name(v.type);
      j["role"] = role_name(v.role);
      j["initial"] = initial;
      j["meaning"] = v.meaning;
      j["feeds"] = v.feeds;
      // The key is left out, not set to null, for a variable outside the blocks.
      if (const BlockInstance* b = map.block_of(v)) j["block"] = b->name;
      list.push_back(std::move(j));
      continue;
    }
    std::string about = v.meaning;
    // The separator is added when there is a meaning to separate from.
    if (!v.feeds.empty()) about += (about.empty() ? "" : "; ") + v.feeds;
    std::printf("%-26s 0x%03X %-5s %-9s %-12s %s\n", v.name.c_str(), v.offset, type_name(v.type), role_name(v.role),
                initial.c_str(), about.c_str());
  }
  // Printed once after the loop, so that tools get one whole array; with no match it is [].
  if (json) std::printf("%s\n", list.dump(2).c_str());
  return 0;
}

}  // namespace qvsim::cli
