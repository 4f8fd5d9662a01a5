#include "ramp_step.h"

#include <bit>
#include <cmath>

namespace qvsim {

namespace {

// A value of an integer type (TIME in ticks) as a signed number.
int64_t signed_value(const Value& v) {
  switch (v.type) {
    case VarType::Int: return static_cast<int16_t>(v.raw);
    case VarType::Dint: return static_cast<int32_t>(v.raw);
    case VarType::Time: return static_cast<int64_t>(v.raw);
    default: return static_cast<int64_t>(v.raw);
  }
}

}  // namespace

uint64_t ramp_step(const Value& a, const Value& b, uint64_t k, uint64_t n) {
  if (a.type == VarType::Real) {
    const double x = numeric(a), y = numeric(b);
    return std::bit_cast<uint32_t>(static_cast<float>(x + (y - x) * static_cast<double>(k) / static_cast<double>(n)));
  }
  const int64_t from = signed_value(a), to = signed_value(b);
  // n is below 2^63 / 1 ms: a step is a cycle of at least 1 ms.
  const auto steps = static_cast<int64_t>(n), step = static_cast<int64_t>(k);
  int64_t d = 0, span = 0, value = 0;
  if (!__builtin_sub_overflow(to, from, &d) && d != INT64_MIN && !__builtin_mul_overflow(d < 0 ? -d : d, 2 * steps, &span)) {
    // from + d*k/n is whole + r/n, r of the sign of d; it rounds to the
    // nearest whole number, a half away from zero.
    const int64_t num = d * step, whole = from + num / steps, r = num % steps, twice = 2 * (r < 0 ? -r : r);
    value = whole;
    if (twice > steps || (twice == steps && (r > 0 ? whole >= 0 : whole <= 0))) value += r > 0 ? 1 : -1;
  } else {
    // Only a TIME ramp over most of its range: long double carries 64 bits.
    const long double x = static_cast<long double>(from) +
                          (static_cast<long double>(to) - from) * static_cast<long double>(k) / static_cast<long double>(n);
    value = static_cast<int64_t>(std::llroundl(x));
  }
  const uint64_t mask = a.type == VarType::Time                             ? ~0ull
                        : a.type == VarType::Dint                           ? 0xFFFFFFFFull
                        : a.type == VarType::Int || a.type == VarType::Uint ? 0xFFFFull
                                                                            : 0xFFull;
  return static_cast<uint64_t>(value) & mask;
}

}  // namespace qvsim
