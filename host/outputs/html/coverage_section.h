// The HTML report's coverage section (with --coverage): element outcomes per
// instance with the ones never seen, and with MC/DC each instance's
// decisions with the conditions not shown and the evaluations to add. Plain
// HTML, readable without the page's script.
#pragma once

#include <string>

#include "coverage.h"

namespace qvsim {

std::string coverage_section(const CoverageReport& r);

}  // namespace qvsim
