/*
 * Counts element outcomes while the program runs, with the costly lookups done beforehand. The
 * constructor walks the map's elements, lists each one's possible outcomes and stores a probe at
 * its offset, so that on_exit needs just an index, a byte and an increment. on_error leaves a mark
 * in zero_divisor_ that the next Exit uses or clears. Reports, JSON and the summary are derived
 * from the counts in report_ on request.
 */
#include "coverage.h"

#include <cstdint>

#include "coverage_report.h"
#include "mcdc.h"

namespace qvsim {

namespace {

constexpr uint32_t kTimerCode = 861000, kSelByteCode = 816000, kSelRealCode = 831000, kDivRealCode = 849000;

}  // namespace

namespace {
// What decides an element that only runs (outcome 0), and a variable that
// does not lie inside the instance data, which reads as 0 as the data-access
// export leaves it (outcome 1).
constexpr uint8_t kRan = 1, kOutside = 0;

// Testing the offset first keeps the subtraction from wrapping, and subtracting avoids an
// overflowing sum. With 100 bytes of data, 4 bytes at offset 96 fit and at 97 do not. The result
// is never null, so a probe can be read without a test.
const uint8_t* byte_in(const uint8_t* data, uint32_t size, const Variable* v) {
  return v && v->size > 0 && v->offset < size && v->size <= size - v->offset ? data + v->offset : &kOutside;
}
}  // namespace

// The probes keep pointers into the instance data, so it must stay at the same address while this
// listener is in use. by_offset_ is declared before size_ and is therefore ready when size_ reads
// it.
Coverage::Coverage(const LoadedModule& module, const VariableMap& map, bool mcdc)
    : by_offset_(map.data_size()), size_(static_cast<uint32_t>(by_offset_.size())) {
  const auto* data = static_cast<const uint8_t*>(module.entry()->instanceData);
  const uint32_t size = module.entry()->instanceSize;
  auto byte_of = [data, size](const Variable* v) { return byte_in(data, size, v); };
  report_.mcdc = mcdc;
  std::vector<CoveredElement>& elements = report_.elements;
  std::vector<std::pair<uint32_t, Probe>> probes;
  for (const ElementInfo& el : map.elements()) {
    const Variable* result = map.at(el.offset);
    const BlockInstance* block = result ? map.block_of(*result) : nullptr;
    CoveredElement c{block ? block->name : "program", el.name, map.code_name(el.code), {}, {}};
    // Cuts the instance name and its separator: for block "OO2_1", "OO2_1.TON_WARN" becomes
    // "TON_WARN".
    const std::string local = block ? el.name.substr(block->name.size() + 1) : el.name;
    // The index is the place this element takes at the push_back below, so every pass of the loop
    // has to push exactly one element.
    Probe w{nullptr, &kRan, static_cast<int>(elements.size()), Probe::kPlain, -1};
    const std::string selector = block ? map.selector(block->record, local) : "";
    const std::string divisor = block ? map.divisor(block->record, local) : "";
    // The cases run from particular to general. An element whose extra field the map does not name
    // falls through to the BOOL case or, at the end, to "ran".
    if (el.code == kTimerCode && map.find(el.name + ".Q")) {
      w.decides = byte_of(map.find(el.name + ".Q"));
      c.outcomes = {"Q TRUE", "Q FALSE"};
    } else if (el.code == kSelByteCode && result) {
      w.decides = byte_of(result);
      c.outcomes = {"bit set", "bit clear"};
    } else if (el.code == kSelRealCode && !selector.empty() && map.find(block->name + "." + selector)) {
      // The selector's byte decides, since the selected value does not tell which branch it came
      // from.
      w.decides = byte_of(map.find(block->name + "." + selector));
      c.outcomes = {selector + " TRUE branch", selector + " FALSE branch"};
    } else if (el.code == kDivRealCode && !divisor.empty()) {
      // No byte decides here: count_special goes by the error report instead.
      w.kind = Probe::kDivision;
      c.outcomes = {"divided", "zero divisor (" + divisor + ")"};
    } else if (result && result->type == VarType::Bool) {
      w.decides = byte_of(result);
      c.outcomes = {"TRUE", "FALSE"};
      // add_decision changes w in place, so it has to come before w is copied into probes.
      if (mcdc && !el.operands.empty() && el.offset < by_offset_.size()) add_decision(map, el, c, w, data, size);
    } else {
      c.outcomes = {"ran"};
    }
    c.seen.assign(c.outcomes.size(), 0);
    // An element outside the table is still listed, with its counts left at zero.
    if (el.offset < by_offset_.size()) probes.emplace_back(el.offset, w);
    elements.push_back(std::move(c));
  }
  // The tables are complete, and never grow again: their counts stay put.
  for (auto& [offset, probe] : probes) {
    probe.seen = elements[probe.index].seen.data();
    by_offset_[offset] = probe;
  }
  // add_decision pushes a probe and its decision together, so one index serves both lists.
  for (size_t k = 0; k < decision_probes_.size(); ++k) decision_probes_[k].seen = report_.decisions[k].seen.data();
}

void Coverage::add_decision(const VariableMap& map, const ElementInfo& el, const CoveredElement& element, Probe& probe,
                            const uint8_t* data, uint32_t size) {
  CoveredDecision d{element.instance, el.name, element.code, el.op, {}, {}, {}};
  DecisionProbe p;
  for (const ElementOperand& o : el.operands) {
    p.operands[d.operands.size()] = byte_in(data, size, map.find(o.field));
    d.operands.push_back({o.field, o.negated});
  }
  // One counter for each combination of operand values and result: two operands give 2^3 = 8.
  d.seen.assign(size_t{1} << (el.operands.size() + 1), 0);
  p.result = probe.decides;
  p.count = static_cast<uint32_t>(el.operands.size());
  probe.kind = Probe::kDecision;
  probe.decision = static_cast<int32_t>(decision_probes_.size());
  decision_probes_.push_back(p);
  report_.decisions.push_back(std::move(d));
}

void Coverage::on_error(uint32_t, uint32_t, const Element* where) {
  if (!where || where->function || where->offset >= by_offset_.size()) return;
  // Where no element lies, the default probe's index is -1, the same as no report.
  zero_divisor_ = by_offset_[where->offset].index;
}

void Coverage::on_exit(const Element& e) {
  // The mark is cleared here too, so that it cannot pass to a later element.
  if (e.function || e.offset >= size_) {
    zero_divisor_ = -1;
    return;
  }
  const Probe& p = by_offset_[e.offset];
  if (p.kind != Probe::kPlain) return count_special(p);
  zero_divisor_ = -1;
  // An offset without an element holds a default probe: plain, with no counters.
  if (p.seen == nullptr) return;
  // The comparison is the slot: a byte of 1 counts in seen[0], a byte of 0 in seen[1].
  ++p.seen[*p.decides == 0];
}

void Coverage::count_special(const Probe& p) {
  const int zero_divisor = zero_divisor_;
  zero_divisor_ = -1;
  if (p.kind == Probe::kDivision) {
    // Slot 1 when the report came in this same element, otherwise slot 0.
    ++p.seen[zero_divisor == p.index];
    return;
  }
  // A decision counts twice: as an element by its result, then as a whole evaluation.
  ++p.seen[*p.decides == 0];
  count_decision(decision_probes_[static_cast<size_t>(p.decision)]);
}

// The operands are not written by their decision's element: at its Exit
// they hold the values it evaluated.
void Coverage::count_decision(const DecisionProbe& d) const {
  // The result's bit lies above the operands' bits. With two operands, TRUE and FALSE giving FALSE
  // is index 1; all TRUE is 1 + 2 + 4 = 7.
  uint32_t index = (*d.result != 0) << d.count;
  for (uint32_t k = 0; k < d.count; ++k) index |= static_cast<uint32_t>(*d.operands[k] != 0) << k;
  ++d.seen[index];
}

void Coverage::name_module(const std::string& program, const std::string& version, const std::string& sha256) {
  report_.program = program;
  report_.module_version = version;
  report_.module_sha256 = sha256;
}

void Coverage::add_scenarios(const std::vector<std::string>& files) { add_scenario_files(report_.scenarios, files); }

CoverageReport Coverage::report() const {
  // The conditions are worked out on a copy, from the counts as they stand now.
  CoverageReport out = report_;
  for (CoveredDecision& d : out.decisions) d.conditions = mcdc_conditions(d);
  return out;
}

bool Coverage::merge(const CoverageReport& other, std::string& error) { return merge_coverage(report_, other, error); }

bool Coverage::merge(const std::vector<CoveredElement>& other, std::string& error) {
  CoverageReport r;
  r.elements = other;
  r.mcdc = report_.mcdc;
  r.decisions = report_.decisions;
  // Zeroed copies of our own decisions let the two reports match on MC/DC while adding nothing to
  // the decision counts.
  for (CoveredDecision& d : r.decisions) d.seen.assign(d.seen.size(), 0);
  return merge_coverage(report_, r, error);
}

std::string Coverage::summary() const { return coverage_summary(report()); }
std::string Coverage::json() const { return coverage_json(report()); }
std::optional<CoverageReport> Coverage::parse_json(const std::string& text, std::string& error) {
  return parse_coverage_json(text, error);
}

}  // namespace qvsim
