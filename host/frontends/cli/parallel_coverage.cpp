#include "parallel_coverage.h"

#include <filesystem>
#include <string>

#include "run_files.h"
#include "whole_file.h"

namespace qvsim::cli {

namespace {

// The files the run's check made empty, never written.
std::nullopt_t written_none(const ParallelRun& run) {
  std::error_code ec;
  std::filesystem::remove(run.coverage, ec);
  std::filesystem::remove(run.coverage_text, ec);
  return std::nullopt;
}

}  // namespace

std::optional<CoverageReport> merge_parallel_coverage(const ParallelRun& run, const std::vector<Worker>& workers,
                                                      const PrivateFolder& folder, std::FILE* out) {
  Coverage total(*run.module, *run.map, run.mcdc);
  for (size_t i = 0; i < workers.size(); ++i) {
    if (workers[i].state == Worker::NotRun) continue;  // after an interrupt, as a serial run leaves them
    const std::string text = folder.read(name_of(i, ".json"));
    std::string error = workers[i].error.empty() ? "no coverage report from its worker" : workers[i].error;
    const auto report = text.empty() ? std::nullopt : Coverage::parse_json(text, error);
    if (!report || !total.merge(*report, error)) {
      // A report without that file would look better than the run went.
      std::fprintf(stderr, "qvsim: no coverage written: %s (%s)\n", run.files[i].c_str(), error.c_str());
      return written_none(run);
    }
  }
  const std::string summary = total.summary();
  std::string error;
  if (!write_whole_file(run.coverage, total.json(), "coverage report", error) ||
      !write_whole_file(run.coverage_text, summary, "coverage summary", error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return written_none(run);
  }
  print_coverage_lines(summary, run.coverage_text, out);
  return total.report();
}

}  // namespace qvsim::cli
