// cov.txt: element outcomes per instance with the ones never seen, then,
// with MC/DC, the conditions shown per instance and what each decision with
// a condition not shown still needs.
#include <algorithm>
#include <cstdio>
#include <map>

#include "coverage_report.h"
#include "mcdc.h"

namespace qvsim {

namespace {

// The names in order of first appearance among the elements. Both parts of the summary go by this
// order, so their instances line up.
std::vector<std::string> instances_of(const CoverageReport& r) {
  std::vector<std::string> order;
  for (const CoveredElement& c : r.elements)
    if (std::find(order.begin(), order.end(), c.instance) == order.end()) order.push_back(c.instance);
  return order;
}

// Gathers the totals and the missing outcomes in one pass and prints them in a second. The map
// sorts by name, so the printing order comes from instances_of; at() finds each name because both
// are built from the same elements.
std::string element_part(const CoverageReport& r) {
  struct Totals {
    size_t covered = 0, total = 0;
    std::vector<std::string> missing;
  };
  std::map<std::string, Totals> by_instance;
  size_t covered = 0, total = 0;
  for (const CoveredElement& c : r.elements) {
    Totals& t = by_instance[c.instance];
    for (size_t k = 0; k < c.outcomes.size(); ++k) {
      ++t.total, ++total;
      // seen runs parallel to outcomes: entry k is how often outcome k came up, and 0 puts it on
      // the missing list.
      if (c.seen[k]) ++t.covered, ++covered;
      else t.missing.push_back(c.field + " (" + c.code + "): " + c.outcomes[k]);
    }
  }
  char line[160];
  // A report without outcomes prints 0.0 % instead of dividing by zero.
  std::snprintf(line, sizeof line, "element coverage: %zu of %zu outcomes (%.1f %%)\n", covered, total,
                total ? 100.0 * static_cast<double>(covered) / static_cast<double>(total) : 0.0);
  std::string out = line;
  for (const std::string& name : instances_of(r)) {
    const Totals& t = by_instance.at(name);
    std::snprintf(line, sizeof line, "%-8s %4zu of %4zu outcomes\n", name.c_str(), t.covered, t.total);
    out += line;
    for (const std::string& m : t.missing) out += "    never seen: " + m + "\n";
  }
  return out;
}

// head is empty for the whole report and the padded instance name for an instance's line.
std::string counts_line(const char* head, size_t unique, size_t masking, size_t total) {
  char line[200];
  std::snprintf(line, sizeof line, "%sMC/DC: %zu of %zu conditions (unique cause), %zu of %zu (masking)\n", head, unique,
                total, masking, total);
  return line;
}

// What a decision with a condition not shown, or a result it cannot give,
// still needs; empty when it needs nothing.
std::string decision_part(const CoveredDecision& d) {
  std::string out;
  for (size_t k = 0; k < d.conditions.size(); ++k) {
    const ConditionCoverage& c = d.conditions[k];
    // Only unique cause counts as shown here. A condition shown by masking alone is still listed,
    // with a note at the end of its line.
    if (c.unique_cause) continue;
    out += "        " + operand_name(d, k) + ": add " + evaluation_text(d, c.needed);
    // With one half of the pair already seen, a single added evaluation is enough; otherwise both
    // halves have to be named.
    if (!c.pairs_with.empty()) {
      out += " (to pair with the seen " + evaluation_text(d, c.pairs_with) + ")";
    } else {
      // A unique-cause pair differs in the one operand only, so the other half is the needed
      // evaluation with operand k flipped: A TRUE, B TRUE for A gives A FALSE, B TRUE.
      std::vector<bool> partner = c.needed;
      partner[k] = !partner[k];
      out += " and " + evaluation_text(d, partner) + " (neither seen yet)";
    }
    out += c.masking ? ", shown by masking only\n" : "\n";
  }
  // An index into seen holds the decision's result in bit n, above the bits of the n operands.
  // With two operands, index 5 has bit 2 set, so the result seen was TRUE.
  const auto n = static_cast<uint32_t>(d.operands.size());
  for (uint32_t i : mcdc_inconsistent(d))
    out += "        ERROR: seen " + std::string((i >> n) & 1 ? "TRUE" : "FALSE") + " with " +
           evaluation_text(d, operand_values(d, i)) + " (" + std::to_string(d.seen[i]) +
           " times), which the decision cannot give: the map or the program is wrong\n";
  // The decision's own line is put in front only when something is listed under it, so a decision
  // that needs nothing adds no text.
  return out.empty() ? out : "    " + decision_text(d) + "\n" + out;
}

std::string mcdc_part(const CoverageReport& r) {
  if (r.decisions.empty()) return "MC/DC: the map names no decisions\n";
  size_t unique = 0, masking = 0, total = 0;
  // The flags count as 0 or 1 in the sums.
  for (const CoveredDecision& d : r.decisions)
    for (const ConditionCoverage& c : d.conditions) unique += c.unique_cause, masking += c.masking, ++total;
  std::string out = counts_line("", unique, masking, total);
  for (const std::string& name : instances_of(r)) {
    size_t u = 0, m = 0, t = 0;
    std::string needs;
    for (const CoveredDecision& d : r.decisions) {
      if (d.instance != name) continue;
      for (const ConditionCoverage& c : d.conditions) u += c.unique_cause, m += c.masking, ++t;
      // Collected first and added after the instance's totals line, whose numbers are known only
      // once its decisions have all been gone through.
      needs += decision_part(d);
    }
    char head[64];
    std::snprintf(head, sizeof head, "%-8s ", name.c_str());
    // An instance without conditions gets no line.
    if (t) out += counts_line(head, u, m, t) + needs;
  }
  return out;
}

}  // namespace

std::string coverage_summary(const CoverageReport& r) { return element_part(r) + (r.mcdc ? mcdc_part(r) : ""); }

// The prefix includes the dot, so instance OO2_1 does not cut into a field of OO2_10. A field that
// does not start with the prefix is returned whole.
std::string operand_name(const CoveredDecision& d, size_t k) {
  const std::string& f = d.operands[k].field;
  const std::string prefix = d.instance + ".";
  return f.compare(0, prefix.size(), prefix) == 0 ? f.substr(prefix.size()) : f;
}

// The decision's own field keeps its instance name, while the operands are shortened by
// operand_name.
std::string decision_text(const CoveredDecision& d) {
  std::string out = d.field + " =";
  for (size_t k = 0; k < d.operands.size(); ++k)
    out += (k ? " " + d.op + " " : " ") + std::string(d.operands[k].negated ? "NOT " : "") + operand_name(d, k);
  return out;
}

// Stops at the shorter of the two lists, so an empty list of values gives an empty text.
std::string evaluation_text(const CoveredDecision& d, const std::vector<bool>& values) {
  std::string out;
  for (size_t k = 0; k < values.size() && k < d.operands.size(); ++k)
    out += (k ? ", " : "") + operand_name(d, k) + (values[k] ? " TRUE" : " FALSE");
  return out;
}

}  // namespace qvsim
