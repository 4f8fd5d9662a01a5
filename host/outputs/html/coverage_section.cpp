/*
 * Turns a coverage report into one HTML section with its own style. instances_of gathers, for each
 * instance, the totals and the finished list items, instance_block wraps them in a foldable block,
 * and coverage_section adds up the totals and joins the parts. Text from the report goes through
 * esc as it is put into markup. The missing and decisions strings are markup already, so escaping
 * them again would show their tags as text.
 */
#include "coverage_section.h"

#include <algorithm>
#include <cstdio>

#include "coverage_report.h"
#include "mcdc.h"
#include "text.h"

namespace qvsim {

namespace {

std::string esc(const std::string& s) { return xml_escape(s); }

// Each rule is limited to section.coverage, so the style does not reach the rest of the page.
constexpr const char* kStyle =
    "<style>\n"
    "section.coverage { border-top: 2px solid #1565c0; padding: 1em 0 1.5em; }\n"
    "section.coverage details { margin: 0.4em 0; }\n"
    "section.coverage ul { padding-left: 1.4em; margin: 0.2em 0; }\n"
    "section.coverage li { margin: 0.15em 0; }\n"
    "section.coverage code { background: #f5f5f5; padding: 0 0.3em; }\n"
    "section.coverage li.error { color: #b71c1c; font-weight: bold; }\n"
    "</style>\n";

std::string of(size_t k, size_t n, const char* what) {
  char text[96];
  std::snprintf(text, sizeof text, "%zu of %zu %s", k, n, what);
  return text;
}

// The counts and items of one block instance or of the program body. conditions is the total that
// both unique and masking are measured against.
struct Instance {
  std::string name;
  size_t covered = 0, outcomes = 0, unique = 0, masking = 0, conditions = 0;
  std::string missing, decisions;  // list items
};

// The items of a decision with a condition not shown or a result it cannot give.
std::string decision_items(const CoveredDecision& d) {
  std::string items;
  for (size_t k = 0; k < d.conditions.size(); ++k) {
    const ConditionCoverage& c = d.conditions[k];
    // A condition shown by masking alone still gets an item, since only unique cause counts as
    // shown here.
    if (c.unique_cause) continue;
    std::string text = "add <code>" + esc(evaluation_text(d, c.needed)) + "</code>";
    // pairs_with is the half of the pair already seen. When it is empty, neither half has been,
    // and the text names two evaluations to add.
    if (!c.pairs_with.empty()) {
      text += " to pair with the seen <code>" + esc(evaluation_text(d, c.pairs_with)) + "</code>";
    } else {
      std::vector<bool> partner = c.needed;
      // The other half differs from the needed evaluation in operand k alone, which is what makes
      // the pair unique-cause.
      partner[k] = !partner[k];
      text += " and <code>" + esc(evaluation_text(d, partner)) + "</code> (neither seen yet)";
    }
    items += "<li><strong class=\"condition\">" + esc(operand_name(d, k)) + "</strong> not shown: " + text + "</li>\n";
  }
  // Bit n of an index into seen is the decision's result. With three operands, index 9 has bit 3
  // set and reads as TRUE.
  const auto n = static_cast<uint32_t>(d.operands.size());
  for (uint32_t i : mcdc_inconsistent(d))
    items += "<li class=\"error\">ERROR: seen " + std::string((i >> n) & 1 ? "TRUE" : "FALSE") + " with <code>" +
             esc(evaluation_text(d, operand_values(d, i))) +
             "</code>, which the decision cannot give: the map or the program is wrong</li>\n";
  // Empty text for a decision that needs nothing, so that instance_block can leave out the heading
  // when no decision has items.
  if (items.empty()) return "";
  return "<li><code>" + esc(decision_text(d)) + "</code>\n<ul>\n" + items + "</ul></li>\n";
}

std::vector<Instance> instances_of(const CoverageReport& r) {
  std::vector<Instance> out;
  // Finds an instance by name or adds it at the end, which keeps the order of first appearance.
  // The reference points into out and holds only until the next call, which may grow the vector
  // and move its entries; the loops below finish with one before asking for another.
  auto find = [&](const std::string& name) -> Instance& {
    for (Instance& i : out)
      if (i.name == name) return i;
    Instance fresh;
    fresh.name = name;
    out.push_back(std::move(fresh));
    return out.back();
  };
  for (const CoveredElement& e : r.elements) {
    Instance& i = find(e.instance);
    for (size_t k = 0; k < e.outcomes.size(); ++k) {
      ++i.outcomes;
      // seen[k] is the count of outcome k, so the two lists must run in parallel.
      if (e.seen[k]) ++i.covered;
      else i.missing += "<li><code>" + esc(e.field) + "</code> (" + esc(e.code) + "): " + esc(e.outcomes[k]) + "</li>\n";
    }
  }
  // Runs after the elements, so the instances keep the elements' order, and one that has only
  // decisions is added behind them.
  for (const CoveredDecision& d : r.decisions) {
    Instance& i = find(d.instance);
    for (const ConditionCoverage& c : d.conditions) i.unique += c.unique_cause, i.masking += c.masking, ++i.conditions;
    i.decisions += decision_items(d);
  }
  return out;
}

std::string instance_block(const CoverageReport& r, const Instance& i) {
  // Reads like "; MC/DC 3 of 4 conditions (unique cause), 4 of 4 (masking)". It is left out for an
  // instance without conditions.
  std::string mcdc = r.mcdc && i.conditions ? "; MC/DC " + of(i.unique, i.conditions, "conditions (unique cause), ") +
                                                  of(i.masking, i.conditions, "(masking)")
                                            : "";
  // A complete instance starts folded and one with gaps starts open: 5 of 5 outcomes with 3 of 4
  // conditions by unique cause stays open. Without conditions the last two comparisons are 0 == 0
  // and the outcomes alone decide.
  const bool complete = i.covered == i.outcomes && i.unique == i.conditions && i.masking == i.conditions;
  std::string out = "<details class=\"instance\" id=\"coverage-" + esc(i.name) + "\"" + (complete ? "" : " open") +
                    ">\n<summary><strong>" + esc(i.name) + "</strong>: " + of(i.covered, i.outcomes, "outcomes") + mcdc +
                    "</summary>\n";
  // The headings appear only when there are items to put under them.
  if (!i.missing.empty()) out += "<h3>Outcomes never seen</h3>\n<ul class=\"missing\">\n" + i.missing + "</ul>\n";
  if (!i.decisions.empty()) out += "<h3>Decisions with conditions not shown</h3>\n<ul class=\"decisions\">\n" + i.decisions + "</ul>\n";
  return out + "</details>\n";
}

}  // namespace

std::string coverage_section(const CoverageReport& r) {
  const std::vector<Instance> list = instances_of(r);
  // The section's totals are the sums over the instances, so the top line agrees with the blocks
  // below it.
  size_t covered = 0, outcomes = 0, unique = 0, masking = 0, conditions = 0;
  for (const Instance& i : list)
    covered += i.covered, outcomes += i.outcomes, unique += i.unique, masking += i.masking, conditions += i.conditions;
  std::string out = kStyle;
  out += "<section id=\"coverage\" class=\"coverage\">\n<h2>Coverage</h2>\n<p class=\"totals\">Element coverage: ";
  out += of(covered, outcomes, "outcomes") + " seen.";
  // Says outright that there are no decisions, where the counts would read "0 of 0".
  if (r.mcdc && r.decisions.empty()) out += " MC/DC: the map names no decisions.";
  else if (r.mcdc)
    out += " MC/DC: " + of(unique, conditions, "conditions shown (unique cause), ") + of(masking, conditions, "(masking).");
  out += "</p>\n";
  for (const Instance& i : list) out += instance_block(r, i);
  return out + "</section>\n";
}

}  // namespace qvsim
