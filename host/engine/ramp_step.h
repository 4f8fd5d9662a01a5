// A ramp's values between its two ends, one step per cycle.
#pragma once

#include <cstdint>

#include "values.h"

namespace qvsim {

// Step k of n from a to b, as raw bits of a's type: a whole number exactly,
// rounded half away from zero; a REAL as the nearest float.
uint64_t ramp_step(const Value& a, const Value& b, uint64_t k, uint64_t n);

}  // namespace qvsim
