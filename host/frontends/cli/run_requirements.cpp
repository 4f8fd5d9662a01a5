/*
 * Ties the requirement options to the run at both ends. open_requirements runs first: it reads the
 * list, tests the output paths and fills the matrix from the scenarios, or leaves it null when
 * there is nothing to trace. finish_requirements takes the filled matrix afterwards and either
 * writes a worker's part or feeds the console, report, JUnit and JSON outputs.
 */
#include "run_requirements.h"

#include <nlohmann/json.hpp>

#include "cli_common.h"
#include "requirements_section.h"
#include "whole_file.h"

namespace qvsim::cli {

bool open_requirements(const RunOptions& o, const std::vector<Scenario>& scenarios,
                       std::unique_ptr<RequirementsMatrix>& matrix) {
  std::optional<RequirementsList> list;
  if (!o.requirements.empty()) {
    std::vector<std::string> errors;
    list = read_requirements_list(o.requirements, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!list) return false;
  }
  for (const std::string* f : {&o.traceability, &o.traceability_part})
    if (!f->empty() && !can_create(*f)) {
      std::fprintf(stderr, "qvsim: cannot write %s\n", f->c_str());
      return false;
    }
  // Without --requirements the list is still nullopt, and the matrix rests on the scenarios alone.
  matrix = std::make_unique<RequirementsMatrix>(std::move(list));
  for (const Scenario& s : scenarios) matrix->add_scenario(s);
  // Nothing traced, nothing shown: the run's outputs stay as they were.
  if (!matrix->active() && o.traceability.empty() && o.traceability_part.empty()) matrix.reset();
  return true;
}

bool finish_requirements(const RunOptions& o, const RunIdentity& run, const RequirementsMatrix& matrix,
                         HtmlReport* report, JunitReport* junit, std::FILE* out) {
  std::string error;
  // A worker returns from this branch either way, so out, report and junit stay untouched.
  if (!o.traceability_part.empty()) {
    if (write_whole_file(o.traceability_part, matrix.part().dump(1) + "\n", "traceability results", error)) return true;
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return false;
  }
  std::fprintf(out, "%s\n", matrix.summary().c_str());
  if (report) report->add_section(requirements_section(matrix));
  if (junit) junit->add_suite_properties(matrix.suite_properties());
  // The report and JUnit additions are already made, so a failed write here costs the JSON alone.
  if (o.traceability.empty() ||
      write_whole_file(o.traceability, matrix.json(run).dump(2) + "\n", "traceability matrix", error))
    return true;
  std::fprintf(stderr, "qvsim: %s\n", error.c_str());
  return false;
}

}  // namespace qvsim::cli
