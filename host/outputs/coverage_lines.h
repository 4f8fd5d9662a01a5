// Where a coverage report stands in the program listings, for the exports
// that CI servers read: per listing (the program body, each block type),
// per instance, each element's line with its counts and, for a decision,
// its MC/DC conditions. Block calls have no line here: they are not
// elements of the report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coverage.h"
#include "program_listing.h"

namespace qvsim {

struct CoverageLine {
  int line = 0;  // 1-based, in the listing
  const CoveredElement* element = nullptr;
  const CoveredDecision* decision = nullptr;  // null when the element is no decision
  uint64_t hits = 0;                          // how often it ran: its outcome counts added up
};

struct CoverageInstance {
  std::string name;  // the block instance, or the program's name for the program body
  std::vector<CoverageLine> lines;  // in listing order
};

struct CoverageListing {
  const Listing* listing = nullptr;
  std::vector<CoverageInstance> instances;  // in the listing's order of instances
};

// Every element of the report placed on its listing's line; nullopt with
// the reason when an element has no line (a report of another program) or
// counts add up past 2^64 - 1.
std::optional<std::vector<CoverageListing>> coverage_by_listing(const CoverageReport& report,
                                                                const std::vector<Listing>& listings,
                                                                std::string& error);

// The branches a line counts: each outcome of an element that has two or
// more, then each MC/DC condition of a decision (shown: unique-cause).
struct LineBranches {
  size_t outcomes = 0, outcomes_seen = 0;      // 0 for an element that only runs
  size_t conditions = 0, conditions_shown = 0;
  size_t total() const { return outcomes + conditions; }
  size_t covered() const { return outcomes_seen + conditions_shown; }
};
LineBranches branches_of(const CoverageLine& line);

// a / b as a decimal fraction from 0 to 1, cut (never rounded up) to six
// places: "1" only when all is covered, and for nothing to cover.
std::string rate_text(size_t a, size_t b);

}  // namespace qvsim
