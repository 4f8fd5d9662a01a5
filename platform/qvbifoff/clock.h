// The runtime clock as the timer reads it.
#pragma once

#include <cstdint>

namespace qvbif {
int64_t clock_now();
int64_t saturating_difference(int64_t a, int64_t b);
}  // namespace qvbif
