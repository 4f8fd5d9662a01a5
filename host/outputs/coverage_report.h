// A coverage report as a whole: written as JSON (cov.json) and read back,
// summed up for a person (cov.txt), and merged with another report of the
// same module. Pure functions of the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coverage.h"

namespace qvsim {

// The JSON of a report (format version 2: module, scenarios, elements, and
// decisions when MC/DC was recorded).
std::string coverage_json(const CoverageReport& r);
// Reads a version 2 or 1 report (1: no module, no scenarios, no decisions);
// the decisions' conditions are worked out again from their counts. nullopt
// with a reason when the text is no report.
std::optional<CoverageReport> parse_coverage_json(const std::string& text, std::string& error);

// The element outcomes per instance with those never seen; with MC/DC, the
// conditions shown per instance and, for each decision with one not shown,
// the evaluations to add.
std::string coverage_summary(const CoverageReport& r);

// Adds other's counts into into, its scenarios after into's without
// repeats; false with a reason, and into unchanged, when the two are of
// different modules (SHA-256) or elements, or one has MC/DC and the other not.
bool merge_coverage(CoverageReport& into, const CoverageReport& other, std::string& error);

// Appends files not yet in list, in order.
void add_scenario_files(std::vector<std::string>& list, const std::vector<std::string>& files);

// "OO2_1.NO_WARN_INT = VALID_INT AND NOT TON_WARN.Q"
std::string decision_text(const CoveredDecision& d);
// "VALID_INT TRUE, TON_WARN.Q FALSE": operand values by the fields' names.
std::string evaluation_text(const CoveredDecision& d, const std::vector<bool>& values);
// A decision's operand as its instance names it ("TON_WARN.Q").
std::string operand_name(const CoveredDecision& d, size_t k);

}  // namespace qvsim
