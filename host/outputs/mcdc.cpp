#include "mcdc.h"

namespace qvsim {

namespace {

// The operand values of the seen evaluations the decision can give.
std::vector<uint32_t> sound_evaluations(const CoveredDecision& d) {
  const auto n = static_cast<uint32_t>(d.operands.size());
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < d.seen.size(); ++i) {
    const uint32_t values = i & ((1u << n) - 1);
    if (d.seen[i] && decision_result(d, values) == ((i >> n) & 1)) out.push_back(values);
  }
  return out;
}

// Whether flipping operand k alone changes the result at these values.
bool decides(const CoveredDecision& d, uint32_t values, uint32_t k) {
  return decision_result(d, values) != decision_result(d, values ^ (1u << k));
}

ConditionCoverage condition(const CoveredDecision& d, const std::vector<uint32_t>& seen, uint32_t k) {
  ConditionCoverage c;
  for (uint32_t a : seen)
    for (uint32_t b : seen) {
      if (decision_result(d, a) == decision_result(d, b) || ((a ^ b) & (1u << k)) == 0) continue;
      c.unique_cause = c.unique_cause || (a ^ b) == (1u << k);
      c.masking = c.masking || (decides(d, a, k) && decides(d, b, k));
    }
  if (c.unique_cause) return c;
  // A seen evaluation this operand decides: its partner completes the pair.
  for (uint32_t a : seen)
    if (decides(d, a, k)) {
      c.needed = operand_values(d, a ^ (1u << k));
      c.pairs_with = operand_values(d, a);
      return c;
    }
  // None seen: the first evaluation it decides, and its partner, to add.
  const auto n = static_cast<uint32_t>(d.operands.size());
  for (uint32_t a = 0; a < (1u << n); ++a)
    if (decides(d, a, k)) {
      c.needed = operand_values(d, a);
      break;
    }
  return c;
}

}  // namespace

bool decision_result(const CoveredDecision& d, uint32_t values) {
  const bool all = d.op == "AND";
  for (size_t k = 0; k < d.operands.size(); ++k) {
    const bool v = ((values >> k) & 1) != d.operands[k].negated;
    if (v != all) return !all;  // a FALSE operand of AND, a TRUE one of OR
  }
  return all;
}

std::vector<ConditionCoverage> mcdc_conditions(const CoveredDecision& d) {
  const std::vector<uint32_t> seen = sound_evaluations(d);
  std::vector<ConditionCoverage> out;
  for (uint32_t k = 0; k < d.operands.size(); ++k) out.push_back(condition(d, seen, k));
  return out;
}

std::vector<uint32_t> mcdc_inconsistent(const CoveredDecision& d) {
  const auto n = static_cast<uint32_t>(d.operands.size());
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < d.seen.size(); ++i)
    if (d.seen[i] && decision_result(d, i & ((1u << n) - 1)) != ((i >> n) & 1)) out.push_back(i);
  return out;
}

std::vector<bool> operand_values(const CoveredDecision& d, uint32_t index) {
  std::vector<bool> out;
  for (size_t k = 0; k < d.operands.size(); ++k) out.push_back(((index >> k) & 1) != 0);
  return out;
}

}  // namespace qvsim
