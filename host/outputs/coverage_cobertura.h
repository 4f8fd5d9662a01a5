// Coverage as Cobertura XML (coverage-04.dtd), the format CI servers show
// beside a merge request or a build: the program body and each block type
// a package, each of its instances a class whose file is its type's
// listing, each element a line. A line's hits are how often its element
// ran; an element with two outcomes is a branch line, its branches its
// outcomes and then, for a decision, one per MC/DC condition (also listed
// as a condition of type "mcdc", 100% when shown unique-cause, else 0%).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coverage.h"
#include "program_listing.h"

namespace qvsim {

struct CoberturaSettings {
  std::string source;   // the folder the listing files are in, as <source> names it
  std::string version;  // qvsim's
  int64_t timestamp = 0;  // the run's start, in seconds since 1970 (UTC)
};

// The XML text; nullopt with the reason when the report does not fit the
// listings (see coverage_by_listing).
std::optional<std::string> cobertura_xml(const CoverageReport& report, const std::vector<Listing>& listings,
                                         const CoberturaSettings& settings, std::string& error);

}  // namespace qvsim
