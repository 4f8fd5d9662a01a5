// MC/DC of one decision, from the evaluations seen: for each condition
// (operand), whether two seen evaluations show it deciding the result on its
// own (unique cause: the other operands equal; masking: the other operands
// free where they cannot change the result), and if not, the evaluation that
// would complete a pair. A pure function of the decision's record.
#pragma once

#include <cstdint>
#include <vector>

#include "coverage.h"

namespace qvsim {

// What the decision gives for operand values (bit k: operand k's field
// TRUE): its operator over its operands, each negated where it says so.
bool decision_result(const CoveredDecision& d, uint32_t values);

// Each condition's coverage, by operand, from d.seen (of 2^(n+1) counts).
// Evaluations the decision cannot give take part in no pair.
std::vector<ConditionCoverage> mcdc_conditions(const CoveredDecision& d);

// The indexes into d.seen of evaluations seen whose result the decision
// cannot give: the map or the program is wrong.
std::vector<uint32_t> mcdc_inconsistent(const CoveredDecision& d);

// The operand values of an index into seen, by operand.
std::vector<bool> operand_values(const CoveredDecision& d, uint32_t index);

}  // namespace qvsim
