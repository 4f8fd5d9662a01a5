// coverage merge: the counts of two reports of the same module added up.
#include <algorithm>
#include <cstdint>

#include "coverage_report.h"
#include "mcdc.h"

namespace qvsim {

namespace {

// Compares what defines a decision and leaves out its counts and conditions. The operands must
// also be in the same order, because merge_coverage adds the evaluation counts index by index.
bool same_decision(const CoveredDecision& a, const CoveredDecision& b) {
  if (a.instance != b.instance || a.field != b.field || a.code != b.code || a.op != b.op ||
      a.operands.size() != b.operands.size() || a.seen.size() != b.seen.size())
    return false;
  for (size_t k = 0; k < a.operands.size(); ++k)
    if (a.operands[k].field != b.operands[k].field || a.operands[k].negated != b.operands[k].negated) return false;
  return true;
}

// Whether two reports can be added: the same module, the same elements and
// decisions, and no count past 2^64 - 1; false with the reason.
bool can_merge(const CoverageReport& a, const CoverageReport& b, std::string& error) {
  // The conditions of a merged report are worked out from its decision counts, which would lack
  // the runs of a report made without MC/DC.
  if (a.mcdc != b.mcdc) {
    error = "one report has MC/DC and the other has not: merge reports all made with --mcdc, or all without";
    return false;
  }
  // An empty hash means the report does not say which module it is of, as in format version 1. The
  // hashes then decide nothing, and the comparison of elements and decisions below has to tell the
  // programs apart.
  if (!a.module_sha256.empty() && !b.module_sha256.empty() && a.module_sha256 != b.module_sha256) {
    error = "the reports are of different modules (SHA-256 " + a.module_sha256 + " and " + b.module_sha256 + ")";
    return false;
  }
  if (a.elements.size() != b.elements.size()) {
    error = "the reports cover different programs (" + std::to_string(b.elements.size()) + " and " +
            std::to_string(a.elements.size()) + " elements)";
    return false;
  }
  // Compared by position, so the same elements in another order do not match. The merge relies on
  // this when it adds element i to element i.
  for (size_t i = 0; i < a.elements.size(); ++i) {
    const CoveredElement& x = a.elements[i];
    const CoveredElement& y = b.elements[i];
    if (x.instance != y.instance || x.field != y.field || x.code != y.code || x.outcomes != y.outcomes) {
      error = "the reports cover different elements (" + x.field + " and " + y.field + ")";
      return false;
    }
    // Checks the sum without making it: y's count may be at most what is left above x's. With x at
    // 2^64 - 2 only 1 more fits.
    for (size_t k = 0; k < y.seen.size(); ++k)
      if (y.seen[k] > UINT64_MAX - x.seen[k]) {
        error = "the counts of " + y.instance + " " + y.field + " add up past 2^64 - 1";
        return false;
      }
  }
  if (a.decisions.size() != b.decisions.size()) {
    error = "the reports name different decisions (" + std::to_string(b.decisions.size()) + " and " +
            std::to_string(a.decisions.size()) + ")";
    return false;
  }
  for (size_t i = 0; i < a.decisions.size(); ++i) {
    if (!same_decision(a.decisions[i], b.decisions[i])) {
      error = "the reports name different decisions (" + decision_text(a.decisions[i]) + " and " +
              decision_text(b.decisions[i]) + ")";
      return false;
    }
    // The evaluation counts get the same check as the element counts, still before anything is
    // written.
    for (size_t k = 0; k < a.decisions[i].seen.size(); ++k)
      if (b.decisions[i].seen[k] > UINT64_MAX - a.decisions[i].seen[k]) {
        error = "the counts of " + a.decisions[i].field + " add up past 2^64 - 1";
        return false;
      }
  }
  return true;
}

}  // namespace

// can_merge goes through all the counts before the first one is changed, so the additions below
// cannot wrap and a refusal leaves no half-merged report.
bool merge_coverage(CoverageReport& into, const CoverageReport& other, std::string& error) {
  if (!can_merge(into, other, error)) return false;
  // In place: a recorder's probes point at these counts.
  for (size_t i = 0; i < other.elements.size(); ++i)
    for (size_t k = 0; k < other.elements[i].seen.size(); ++k) into.elements[i].seen[k] += other.elements[i].seen[k];
  for (size_t i = 0; i < other.decisions.size(); ++i) {
    CoveredDecision& d = into.decisions[i];
    for (size_t k = 0; k < d.seen.size(); ++k) d.seen[k] += other.decisions[i].seen[k];
    // Worked out again from the summed counts, not joined from the two results, because a pair may
    // have one half in each report. For A AND B, TRUE TRUE from one and FALSE TRUE from the other
    // show A only once they are together.
    d.conditions = mcdc_conditions(d);
  }
  // The three fields are taken over together, so the program and version stay those of the hash.
  // When both reports have a hash, can_merge has found them equal and into keeps its own.
  if (into.module_sha256.empty() && !other.module_sha256.empty()) {
    into.program = other.program;
    into.module_version = other.module_version;
    into.module_sha256 = other.module_sha256;
  }
  add_scenario_files(into.scenarios, other.scenarios);
  return true;
}

// Searches the list as it grows, so repeats within files are dropped too: a, b with b, c, c added
// gives a, b, c.
void add_scenario_files(std::vector<std::string>& list, const std::vector<std::string>& files) {
  for (const std::string& f : files)
    if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
}

}  // namespace qvsim
