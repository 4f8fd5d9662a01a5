// Where a forced value takes effect in a cycle, as a debugger forces at a
// breakpoint: a host variable before the cycle; a block input at the block's
// own entry report, after the caller has written its inputs; an element's
// result (a timer's Q included) at that element's Exit, before any output
// copy reads it. Everything else cannot be forced, and says why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "variable_map.h"

namespace qvsim {

struct ForcePoint {
  enum Kind { BeforeCycle, BlockEntry, ElementExit } kind = BeforeCycle;
  uint32_t offset = 0;  // BlockEntry: the block's record; ElementExit: the element's pointer
};

std::optional<ForcePoint> force_point(const VariableMap& map, const Variable& v, std::string& why_not);

// Why a set of v would have no lasting effect, or empty when it can be set:
// what writes it, and which host variables to write instead.
std::string why_not_settable(const VariableMap& map, const Variable& v);

}  // namespace qvsim
