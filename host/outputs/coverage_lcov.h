// Coverage as an LCOV tracefile, which genhtml and the CI servers' LCOV
// readers show: one record per listing file (the program body, each block
// type), the listing's own entry as its function, each element a line
// (hits added up over the type's instances), and as branches, per instance
// (BRDA's block: the instance's index within its type, the program body's
// is 0), first each outcome of an element with two or more (branch k:
// outcome k, taken: its count), then for a decision each MC/DC condition
// (branch outcomes + k: operand k, taken: 1 when shown unique-cause, else 0).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coverage.h"
#include "program_listing.h"

namespace qvsim {

struct LcovSettings {
  std::string folder;  // where the listing files are, absolute: SF names each file in it
  std::string test_name = "qvsim";  // TN
};

// The tracefile's text; nullopt with the reason when the report does not
// fit the listings or a count adds up past 2^64 - 1.
std::optional<std::string> lcov_tracefile(const CoverageReport& report, const std::vector<Listing>& listings,
                                          const LcovSettings& settings, std::string& error);

}  // namespace qvsim
