// qvsim coverage merge: element coverage reports of separate runs (of the
// same module, all with MC/DC or none) added up into one: counts added, the
// decisions' conditions worked out again, the scenarios in order.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_common.h"
#include "coverage.h"
#include "coverage_exports.h"
#include "whole_file.h"

namespace qvsim::cli {

int coverage(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string output, module_path = default_module_path(), map_path;
  CoverageExports exports;
  const bool merge = argc >= 1 && std::string(argv[0]) == "merge";
  for (int i = 1; merge && i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-o" || a == "--map" || a == "--module") && i + 1 < argc) (a == "-o" ? output : a == "--map" ? map_path : module_path) = argv[++i];
    else if ((a == "--cobertura" || a == "--lcov") && i + 1 < argc) (a == "--cobertura" ? exports.cobertura : exports.lcov) = argv[++i];
    else if (a.rfind("-", 0) == 0) {
      std::fprintf(stderr, "qvsim: unknown option %s\n", a.c_str());
      return 2;
    } else inputs.push_back(a);
  }
  if (!merge || inputs.empty()) {
    std::fprintf(stderr, "usage: qvsim coverage merge [-o MERGED.json] [--cobertura FILE.xml] [--lcov FILE.info] REPORT.json...\n"
                         "Adds up element coverage reports of the same module (all with MC/DC or none) and prints\n"
                         "what is still never seen; --cobertura and --lcov export the sum for CI servers, with the\n"
                         "listings in listings/ beside.\n");
    return 2;
  }
  Loaded loaded;
  if (!load(module_path, map_path, true, loaded)) return 2;
  std::vector<CoverageReport> reports;
  for (const std::string& path : inputs) {
    const auto text = read_whole_file(path);
    std::string error = "cannot read the file";
    auto report = text ? Coverage::parse_json(*text, error) : std::nullopt;
    if (!report) {
      std::fprintf(stderr, "qvsim: %s: %s\n", path.c_str(), error.c_str());
      return 2;
    }
    reports.push_back(std::move(*report));
  }
  // The module's own element table, with MC/DC as the first report has it.
  Coverage total(*loaded.module, *loaded.map, reports.front().mcdc);
  for (size_t i = 0; i < reports.size(); ++i) {
    std::string error;
    if (!total.merge(reports[i], error)) {
      std::fprintf(stderr, "qvsim: %s: %s\n", inputs[i].c_str(), error.c_str());
      return 2;
    }
  }
  std::string error;
  // Every file is checked before any is written (a report there is kept until then).
  bool created = false;
  if (!output.empty() && exports.asked() && !can_write_later(output, created)) {
    std::fprintf(stderr, "qvsim: cannot write the coverage report %s\n", output.c_str());
    return 2;
  }
  const std::string vars = map_path.empty() ? std::filesystem::path(module_path).replace_extension(".vars").string() : map_path;
  if (!prepare_coverage_exports(exports, *loaded.map, vars)) {
    std::error_code ec;
    if (created) std::filesystem::remove(output, ec);
    return 2;
  }
  if (!output.empty() && !write_whole_file(output, total.json(), "coverage report", error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return 2;
  }
  if (exports.asked()) {
    const RunIdentity identity = identify_run(*loaded.module, module_path, map_path);
    if (!write_coverage_exports(exports, total.report(), identity)) return 2;
  }
  std::fputs(total.summary().c_str(), stdout);
  return 0;
}

}  // namespace qvsim::cli
