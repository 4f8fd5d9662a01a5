// qvsim run -j with --coverage: each worker writes a coverage report of its
// file into the private folder; here they are merged, in the files' order,
// into the run's report and summary, as a serial run writes them.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include "coverage.h"
#include "parallel_workers.h"

namespace qvsim::cli {

// The workers' reports merged and written, the summary's first lines
// printed to out; nullopt, having said why and written nothing, when a
// file's worker left no report or one is refused.
std::optional<CoverageReport> merge_parallel_coverage(const ParallelRun& run, const std::vector<Worker>& workers,
                                                      const PrivateFolder& folder, std::FILE* out);

}  // namespace qvsim::cli
