/*
 * Places the elements of a coverage report on the lines of the program listings, and works out
 * branch counts and rate texts for the exports. coverage_by_listing lays out an entry per listing
 * and instance first, then finds each element's place and line, adds up its counts, attaches its
 * decision and sorts by line at the end. The result points into the report and the listings, so
 * both must stay alive and unmoved while it is used.
 */
#include "coverage_lines.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace qvsim {

namespace {

// The listing line of an element of the listing (its result, as the
// listing names it), or 0.
int line_of(const Listing& l, const std::string& result) {
  // Block calls are passed over even when their result has the name asked for. 0 can mean not
  // found because listing lines count from 1.
  for (size_t i = 0; i < l.elements.size(); ++i)
    if (!l.elements[i].call && l.elements[i].result == result) return l.line_of(i);
  return 0;
}

// Where an element's instance is: its listing and its index there; false
// when no listing has it.
bool instance_place(const std::vector<Listing>& listings, const std::string& instance, size_t& listing, size_t& index) {
  // Listing 0 is the program body with its one instance, so the search for block instances starts
  // at 1.
  if (instance == "program") {
    listing = 0, index = 0;
    return !listings.empty();
  }
  for (size_t i = 1; i < listings.size(); ++i) {
    const auto& names = listings[i].instances;
    const auto it = std::find(names.begin(), names.end(), instance);
    if (it != names.end()) {
      listing = i, index = static_cast<size_t>(it - names.begin());
      return true;
    }
  }
  return false;
}

bool add_hits(const CoveredElement& e, uint64_t& hits, std::string& error) {
  hits = 0;
  for (uint64_t n : e.seen) {
    // Tested before adding, since an unsigned sum would wrap silently: with hits at 2^64 - 3, a
    // count of 2 still fits and 3 does not.
    if (n > UINT64_MAX - hits) {
      error = "the counts of " + e.instance + " " + e.field + " add up past 2^64 - 1";
      return false;
    }
    hits += n;
  }
  return true;
}

}  // namespace

std::optional<std::vector<CoverageListing>> coverage_by_listing(const CoverageReport& report,
                                                                const std::vector<Listing>& listings,
                                                                std::string& error) {
  // Laid out in full up front, so the index instance_place gives also fits here, and an instance
  // without elements still appears, with no lines.
  std::vector<CoverageListing> out(listings.size());
  for (size_t i = 0; i < listings.size(); ++i) {
    out[i].listing = &listings[i];
    if (i == 0) out[i].instances.push_back({listings[i].name, {}});
    for (const std::string& name : listings[i].instances) out[i].instances.push_back({name, {}});
  }
  // Keyed by instance and field, the same pair each element is looked up with below.
  std::map<std::pair<std::string, std::string>, const CoveredDecision*> decisions;
  for (const CoveredDecision& d : report.decisions) decisions[{d.instance, d.field}] = &d;
  for (const CoveredElement& e : report.elements) {
    size_t listing = 0, index = 0;
    const bool block = e.instance != "program";
    const std::string prefix = e.instance + ".";
    // A block's field carries its instance's name, which the type's listing does not:
    // "OO2_1.NO_WARN_INT" is looked up as "NO_WARN_INT". A field of the program body is looked up
    // whole.
    const bool placed = instance_place(listings, e.instance, listing, index) &&
                        (!block || e.field.rfind(prefix, 0) == 0);
    const int line = placed ? line_of(listings[listing], block ? e.field.substr(prefix.size()) : e.field) : 0;
    if (line == 0) {
      error = "the report's element " + e.instance + " " + e.field + " is in no listing of this program";
      return std::nullopt;
    }
    CoverageLine l{line, &e, nullptr, 0};
    if (!add_hits(e, l.hits, error)) return std::nullopt;
    const auto d = decisions.find({e.instance, e.field});
    if (d != decisions.end()) l.decision = d->second;
    out[listing].instances[index].lines.push_back(l);
  }
  // A stable sort, so elements on the same line keep the report's order.
  for (CoverageListing& l : out)
    for (CoverageInstance& i : l.instances)
      std::stable_sort(i.lines.begin(), i.lines.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  return out;
}

LineBranches branches_of(const CoverageLine& line) {
  LineBranches b;
  const CoveredElement& e = *line.element;
  // A single outcome is no branch, so both outcome counts stay 0.
  if (e.outcomes.size() >= 2) {
    b.outcomes = e.outcomes.size();
    b.outcomes_seen = static_cast<size_t>(std::count_if(e.seen.begin(), e.seen.end(), [](uint64_t n) { return n > 0; }));
  }
  if (line.decision) {
    b.conditions = line.decision->conditions.size();
    for (const ConditionCoverage& c : line.decision->conditions) b.conditions_shown += c.unique_cause ? 1 : 0;
  }
  return b;
}

std::string rate_text(size_t a, size_t b) {
  // Taking b == 0 here also keeps the division below from dividing by zero.
  if (b == 0 || a >= b) return "1";
  if (a == 0) return "0";
  // In millionths, cut: a line short of all never reads as 1.
  const unsigned long long millionths = static_cast<unsigned long long>(a) * 1000000ULL / b;
  char text[32];
  std::snprintf(text, sizeof text, "0.%06llu", millionths);
  // 1 of 8 gives "0.125000" and then "0.125". A share below one millionth gives "0.000000", which
  // loses its zeros and then its point and ends as "0".
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

}  // namespace qvsim
