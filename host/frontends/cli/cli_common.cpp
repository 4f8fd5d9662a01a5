/*
 * Finds the module and its variable map on disk, loads them, and parses the small argument forms
 * the commands share. The default path comes from a list of candidate places, and the same list is
 * printed when nothing is found there. Loading takes the map first, because opening the module
 * needs it. Failures are reported through return values, with the message already on standard
 * error for load, names and refuse_arguments, while the cycle range, shard and write checks leave
 * the message to their caller.
 */
#include "cli_common.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "condition.h"
#include "dynamic_library.h"
#include "values.h"

namespace qvsim::cli {

namespace {

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::string map_beside(const std::string& module_path) {
  return std::filesystem::path(module_path).replace_extension(".vars").string();
}

// Says why a file that is not there cannot be read: for the default module
// (or its map), every place qvsim looked.
void report_missing(const char* what, const std::string& module_path, bool map) {
  const std::string path = map ? map_beside(module_path) : module_path;
  // The paths are compared as text, so a user who types the default path also gets the full list
  // of places.
  if (module_path != default_module_path()) {
    std::fprintf(stderr, "qvsim: cannot %s: there is no file %s\n", what, path.c_str());
    return;
  }
  std::string looked;
  for (const std::string& place : module_places()) looked += "\n  " + (map ? map_beside(place) : place);
  std::fprintf(stderr, "qvsim: cannot %s: qvsim looked for it in%s\n(give its path with %s)\n", what, looked.c_str(),
               map ? "--map PATH" : "--module PATH");
}

}  // namespace

std::vector<std::string> module_places() {
  const std::string dir = qvloader::executable_directory(), file = qvloader::library_file("qv32code");
  std::vector<std::string> places{dir + "/" + file};
  const std::filesystem::path installed = (std::filesystem::path(dir) / QV_INSTALLED_MODULE_DIR / file).lexically_normal();
  // Both paths are normalised before comparing, so one location spelled two ways is listed once.
  // The list is never empty, which default_module_path relies on.
  if (installed != std::filesystem::path(places.front()).lexically_normal()) places.push_back(installed.string());
  return places;
}

std::string default_module_path() {
  const std::vector<std::string> places = module_places();
  for (const std::string& place : places)
    if (exists(place)) return place;
  // Returning a path that does not exist is deliberate: load then fails its existence check and
  // report_missing recognises the default.
  return places.front();
}

// An explicit map_path is not tested for existence here; VariableMap::load gives the error for it.
// On failure out may be partly filled, for example with a map but no module.
bool load(const std::string& module_path, std::string map_path, bool with_module, Loaded& out) {
  if (with_module && !exists(module_path)) {
    report_missing("load the module", module_path, false);
    return false;
  }
  if (map_path.empty() && !exists(map_beside(module_path))) {
    report_missing("read the variable map", module_path, true);
    return false;
  }
  if (map_path.empty()) map_path = map_beside(module_path);
  std::string error;
  out.map = VariableMap::load(map_path, error);
  if (!out.map) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return false;
  }
  if (!with_module) return true;
  out.module = LoadedModule::open(module_path, *out.map, error);
  if (!out.module) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return false;
  }
  return true;
}

std::optional<int> refuse_arguments(int argc, char** argv, const char* command, const char* help) {
  if (argc == 0) return std::nullopt;
  const std::string first = argv[0];
  if (first == "--help" || first == "-h") {
    std::fputs(help, stdout);
    return 0;
  }
  std::fprintf(stderr, "qvsim: %s takes no arguments (see qvsim %s --help)\n", command, command);
  return 2;
}

std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    const size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
    // Items that are empty or only blanks are dropped, so "A, ,B" gives A and B.
    if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
  }
  return out;
}

bool names(const VariableMap& map, const std::string& list, const char* option, std::vector<const Variable*>& out) {
  if (list == "all") {
    for (const Variable& v : map.variables()) out.push_back(&v);
    return true;
  }
  // The loop goes on after an unknown name so that one call reports them all. Names that were
  // found stay in out even when the result is false.
  bool ok = true;
  for (const std::string& n : split_list(list)) {
    if (const Variable* v = map.find(n)) out.push_back(v);
    else {
      std::fprintf(stderr, "qvsim: %s: %s\n", option, unknown_name(map, n).c_str());
      ok = false;
    }
  }
  return ok;
}

bool cycle_range(const std::string& text, uint64_t& from, uint64_t& to) {
  unsigned long long a = 0, b = 0;
  char dash = 0, extra = 0;
  // The trailing %c catches leftover text: "3" converts 1 item and "3-5" converts 3, while "3x"
  // gives 2 and "3-5x" gives 4, both refused below.
  const int n = std::sscanf(text.c_str(), "%llu%c%llu%c", &a, &dash, &b, &extra);
  // %llu accepts a minus sign and would wrap the number, so a leading dash or a second one, as in
  // "3--5", is refused.
  if (text.empty() || text[0] == '-' || text.find('-', 1) != text.rfind('-')) return false;
  if (n == 1) b = a;
  else if (n != 3 || dash != '-') return false;
  if (a == 0 || b < a) return false;
  from = a, to = b;
  return true;
}

bool shard(const std::string& text, std::vector<std::string>& files) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  // N is parsed first because it is the upper limit for K.
  const auto n = parse_digits(text.substr(slash + 1), 1, 1'000'000);
  const auto k = n ? parse_digits(text.substr(0, slash), 1, *n) : std::nullopt;
  if (!k) return false;
  std::vector<std::string> mine;
  // For 2/3 and seven files this takes indices 1 and 4. A shard beyond the number of files is
  // valid and leaves the list empty.
  for (size_t i = *k - 1; i < files.size(); i += *n) mine.push_back(files[i]);
  files = std::move(mine);
  return true;
}

bool can_write_later(const std::string& path, bool& created) {
  std::error_code ec;
  // Must be asked before the open below, which creates a missing file. Append mode keeps the
  // content of an existing one.
  created = !std::filesystem::exists(path, ec);
  return static_cast<bool>(std::ofstream(path, std::ios::binary | std::ios::app));
}

}  // namespace qvsim::cli
