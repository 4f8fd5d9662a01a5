// The commands of qvsim, each a thin layer over the host's parts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "requirements_matrix.h"
#include "run_identity.h"
namespace qvsim {
class LoadedModule;
class VariableMap;
struct CoverageReport;
}  // namespace qvsim

namespace qvsim::cli {

int run(int argc, char** argv);   // qvsim run
int vars(int argc, char** argv);  // qvsim vars
int coverage(int argc, char** argv);  // qvsim coverage
int serve(int argc, char** argv);     // qvsim serve
int dap(int argc, char** argv);       // qvsim dap
int session(int argc, char** argv);   // qvsim session
int listing(int argc, char** argv);   // qvsim listing
int lsp(int argc, char** argv);       // qvsim lsp

// qvsim run -j: the files, every one checked already, in worker processes;
// returns the run's exit status.
struct ParallelRun {
  std::vector<std::string> options;  // the run's own, for each worker (files, -j, --junit, --report, coverage aside)
  std::vector<std::string> files;
  unsigned jobs = 1;
  std::string junit, report;  // the run's files, or empty
  std::string banner;         // the line a run starts with (the module and program)
  // --coverage (and --mcdc): the workers' reports merged into these files,
  // against this module and map.
  std::string coverage, coverage_text;
  bool mcdc = false;
  const LoadedModule* module = nullptr;
  const VariableMap* map = nullptr;
  // With --cobertura or --lcov: writes the exports of the merged coverage
  // (null: none was merged); false after saying why it could not.
  std::function<bool(const CoverageReport*)> export_coverage;
  // The requirements traced, or null; its workers' results merged into it.
  RequirementsMatrix* requirements = nullptr;
  std::string traceability = {};  // --traceability, or empty
  RunIdentity run = {};           // the run the matrix names
};
int run_parallel(const ParallelRun& run);

}  // namespace qvsim::cli
