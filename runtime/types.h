// Elementary types of the controller as they lie in instance data.
//
// BOOL is a byte that any value may hold (a host can write 2): it is read as
// TRUE when not 0 and written as 0 or 1, never through a C++ bool member.
// REAL is held as its 32 bits so that copies keep every bit pattern, NaNs
// included; arithmetic goes through float, one IEEE single rounding per step.
// TIME is two 32-bit halves, low half first, so that it stays 4-aligned on
// every target.
#pragma once

#include <bit>
#include <cstdint>

namespace qv {

struct Bool {
  uint8_t raw;
  constexpr operator bool() const { return raw != 0; }
};

struct Real {
  uint32_t bits;
};

struct Time {
  uint32_t lo;
  uint32_t hi;
};

// USINT is a distinct type so that the variable map can tell it from BYTE.
struct Usint {
  uint8_t v;
};

using Byte = uint8_t;
using Int = int16_t;
using Uint = uint16_t;
using Dint = int32_t;

// Bytes that belong to no field.
template <unsigned N>
struct Pad {
  uint8_t bytes[N];
};

inline constexpr Bool kFalse{0};
inline constexpr Bool kTrue{1};

constexpr float f(Real r) { return std::bit_cast<float>(r.bits); }
constexpr Real real(float v) { return Real{std::bit_cast<uint32_t>(v)}; }

constexpr int64_t ticks(Time t) { return static_cast<int64_t>((uint64_t{t.hi} << 32) | t.lo); }
constexpr Time time_of(int64_t ticks) {
  const auto u = static_cast<uint64_t>(ticks);
  return Time{static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32)};
}

static_assert(sizeof(Bool) == 1 && alignof(Bool) == 1);
static_assert(sizeof(Real) == 4 && alignof(Real) == 4);
static_assert(sizeof(Time) == 8 && alignof(Time) == 4);
static_assert(sizeof(Usint) == 1 && alignof(Usint) == 1);

}  // namespace qv
