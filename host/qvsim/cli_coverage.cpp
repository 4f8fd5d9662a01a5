// qvsim coverage merge: element coverage reports of separate runs (of the
// same module) added up into one.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_common.h"
#include "coverage.h"

namespace qvsim::cli {

// Both the module and the map are loaded, because the running total is built from the two. Reports
// are then merged in argument order, and the first that fails ends the command with status 2
// before the output file is opened, so an earlier merged file stays as it was.
int coverage(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string output, module_path = default_module_path(), map_path;
  const bool merge = argc >= 1 && std::string(argv[0]) == "merge";
  for (int i = 1; merge && i < argc; ++i) {
    const std::string a = argv[i];
    // An option that stands last has no value to take, so it drops to the next branch: merge
    // a.json -o ends as an unknown option.
    if ((a == "-o" || a == "--map" || a == "--module") && i + 1 < argc) (a == "-o" ? output : a == "--map" ? map_path : module_path) = argv[++i];
    else if (a.rfind("-", 0) == 0) {
      std::fprintf(stderr, "qvsim: unknown option %s\n", a.c_str());
      return 2;
    } else inputs.push_back(a);
  }
  if (!merge || inputs.empty()) {
    std::fprintf(stderr, "usage: qvsim coverage merge [-o MERGED.json] REPORT.json...\n"
                         "Adds up element coverage reports of the same module and prints what is still never seen.\n");
    return 2;
  }
  Loaded loaded;
  if (!load(module_path, map_path, true, loaded)) return 2;
  Coverage total(*loaded.module, *loaded.map);
  for (const std::string& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    // in is false here when the file could not be opened. An empty file sets the fail bit of text,
    // not of in, and so reaches the parser as an empty string.
    const auto report = in ? Coverage::parse_json(text.str(), error) : std::nullopt;
    if (!report || !total.merge(*report, error)) {
      std::fprintf(stderr, "qvsim: %s: %s\n", path.c_str(), in ? error.c_str() : "cannot read the file");
      return 2;
    }
  }
  if (!output.empty()) {
    std::ofstream out(output, std::ios::binary);
    out << total.json();
    if (!out) {
      std::fprintf(stderr, "qvsim: cannot write %s\n", output.c_str());
      return 2;
    }
  }
  std::fputs(total.summary().c_str(), stdout);
  return 0;
}

}  // namespace qvsim::cli
