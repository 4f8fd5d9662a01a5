// The coverage exports a run or a merge writes for CI servers: Cobertura
// XML (--cobertura) and an LCOV tracefile (--lcov), and the program
// listings they show as source, in a folder listings/ beside each export.
// In that folder only the NAME.lst files of the listings are written, and
// never over a file that is not a listing of the same name.
#pragma once

#include <string>
#include <vector>

#include "coverage.h"
#include "program_listing.h"
#include "run_identity.h"
#include "variable_map.h"

namespace qvsim::cli {

struct CoverageExports {
  std::string cobertura, lcov;    // the files asked for, or empty
  std::vector<Listing> listings;  // made by prepare_coverage_exports
  bool asked() const { return !cobertura.empty() || !lcov.empty(); }
};

// Checks that each export can be written (it is created, empty) and writes
// the listings beside it; false after saying on standard error what cannot
// be written. The map's text (at map_path) gives what each element reads.
bool prepare_coverage_exports(CoverageExports& exports, const VariableMap& map, const std::string& map_path);

// Writes the exports of report (the run it names gives qvsim's version and
// the start as the Cobertura timestamp); false after saying on standard
// error which could not be written.
bool write_coverage_exports(const CoverageExports& exports, const CoverageReport& report, const RunIdentity& identity);

// "2026-12-19T02:54:31" (UTC) as seconds since 1970, or 0 when it is not such a time.
int64_t epoch_seconds(const std::string& utc);

}  // namespace qvsim::cli
