// qvsim vars: every name a scenario can use, with its role, type, initial
// value (as a scenario writes it), unit, meaning and what feeds it; as a
// table or as JSON for tools.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "cli_common.h"
#include "exit_status.h"
#include "literal.h"
#include "text.h"
#include "values.h"

namespace qvsim::cli {

namespace {

// Lists the loaded map's variables whose names contain the given text, in a single walk over the
// map. Table rows are printed as they are found, while JSON entries are gathered and printed as
// one document at the end, with this version number in it. The unit is shown in JSON only, through
// unit_for. A walk that matches nothing ends with an error and similar names in either format,
// before any JSON is printed.
constexpr int kVarsVersion = 1;

// The map's unit, or for a parameter the unit of the constant that sets it
// ("constant 100.0 percent").
std::string unit_for(const Variable& v) {
  // The map's own unit wins; the text in feeds is read only when there is none. "constant 2234 raw
  // counts" gives "counts", and text that does not begin with "constant " leaves the unit empty.
  std::string unit = unit_of(v);
  if (unit.empty() && v.feeds.rfind("constant ", 0) == 0) {
    if (v.feeds.find(" percent") != std::string::npos) unit = "%";
    else if (v.feeds.find(" raw counts") != std::string::npos) unit = "counts";
  }
  return unit;
}

}  // namespace

int vars(int argc, char** argv) {
  constexpr int kBad = static_cast<int>(ExitStatus::BadInput);
  // shown keeps the text as typed for the error message, filter its upper-case form for comparing.
  // A second TEXT replaces the first.
  std::string filter, shown, map_path, module_path = default_module_path();
  bool json = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf(
          "usage: qvsim vars [--json] [--map PATH] [--module PATH] [TEXT]\n"
          "Lists every variable whose name contains TEXT (any case): offset, type, role,\n"
          "initial value (as a scenario writes it), unit, and its meaning or what feeds it.\n"
          "Roles: host (written by the host), parameter and input (written by the program\n"
          "before every block call), internal (an element result), result (a block\n"
          "output), timer. Exit status 2 if no name contains TEXT.\n");
      return 0;
    }
    if (a == "--json") json = true;
    else if ((a == "--map" || a == "--module") && i + 1 < argc) (a == "--map" ? map_path : module_path) = argv[++i];
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "qvsim: unknown option %s (see qvsim vars --help)\n", a.c_str());
      return kBad;
    } else shown = a, filter = upper(a);
  }
  Loaded loaded;
  if (!load(module_path, map_path, false, loaded)) return kBad;
  const VariableMap& map = *loaded.map;
  // ordered_json keeps keys in the order they are added, so the assignments below set the order
  // tools see.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  size_t matched = 0;
  for (const Variable& v : map.variables()) {
    // Both sides are in upper case, so "raw" finds RAW_06; without a TEXT every variable passes.
    if (!filter.empty() && upper(v.name).find(filter) == std::string::npos) continue;
    ++matched;
    const std::string initial = literal(Value{v.type, v.initial});
    if (json) {
      nlohmann::ordered_json j;
      j["name"] = v.name;
      j["offset"] = v.offset;
      j["size"] = v.size;
      j["type"] = type_name(v.type);
      j["role"] = role_name(v.role);
      j["initial"] = initial;
      j["unit"] = unit_for(v);
      j["meaning"] = v.meaning;
      j["feeds"] = v.feeds;
      // The block key is left out, not set to null, when the variable has no block.
      if (const BlockInstance* b = map.block_of(v)) j["block"] = b->name;
      list.push_back(std::move(j));
      continue;
    }
    std::string about = v.meaning;
    // The separator appears only when there is a meaning before it.
    if (!v.feeds.empty()) about += (about.empty() ? "" : "; ") + v.feeds;
    // The widths pad but never cut: offset 26 prints as 0x01A, and a longer name pushes its row to
    // the right.
    std::printf("%-26s 0x%03X %-5s %-9s %-12s %s\n", v.name.c_str(), v.offset, type_name(v.type), role_name(v.role),
                initial.c_str(), about.c_str());
  }
  // A separate count is needed because list stays empty in table mode.
  if (matched == 0) {
    std::string message = "qvsim: vars: no name contains " + qvsim::quoted(shown);
    const auto near = map.similar(shown);
    // The first name opens the bracket and the final print closes it: A and B give " (did you mean
    // A, B?)".
    for (size_t i = 0; i < near.size(); ++i) message += (i ? ", " : " (did you mean ") + near[i];
    std::fprintf(stderr, "%s%s\n", message.c_str(), near.empty() ? "" : "?)");
    return kBad;
  }
  if (json) {
    nlohmann::ordered_json j;
    j["format"] = "qvsim variables";
    j["version"] = kVarsVersion;
    j["variables"] = std::move(list);
    std::printf("%s\n", j.dump(2).c_str());
  }
  return 0;
}

}  // namespace qvsim::cli
