// The requirements a run traces (--requirements, --traceability): the list
// read and the matrix of the scenarios made before anything runs, and what
// the matrix gives once the run ends: the console line, the JSON, the HTML
// report's section and the JUnit suite's properties.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "html_report.h"
#include "junit_report.h"
#include "requirements_matrix.h"
#include "run_identity.h"
#include "run_options.h"
#include "scenario.h"

namespace qvsim::cli {

// Reads the list and makes the matrix of the scenarios (null when the run
// names no requirement and no list is given); false after saying what is
// wrong (a list that cannot be read, a file that cannot be written).
bool open_requirements(const RunOptions& o, const std::vector<Scenario>& scenarios,
                       std::unique_ptr<RequirementsMatrix>& matrix);

// What the matrix gives, once the scenarios are done: a -j worker's part
// alone (--traceability-part), or the console line on out, the JSON, the
// report's section and the JUnit suite's properties (either may be null).
// False after saying which file could not be written.
bool finish_requirements(const RunOptions& o, const RunIdentity& run, const RequirementsMatrix& matrix,
                         HtmlReport* report, JunitReport* junit, std::FILE* out);

}  // namespace qvsim::cli
