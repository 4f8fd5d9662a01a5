// Values in their controller types: parsing what a person writes, showing
// what the module holds, and durations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "variable_map.h"

namespace qvsim {

inline constexpr int64_t kTicksPerSecond = 1193182;
inline constexpr int64_t kNsPerSecond = 1'000'000'000;

// A value as the bytes of its variable (little-endian, up to 8 bytes).
struct Value {
  VarType type = VarType::Bool;
  uint64_t raw = 0;
};

// Parses text as a value of type t:
//   BOOL   TRUE / FALSE (any case), 1 / 0, or a raw byte 16#02 / 0x02
//   BYTE, USINT, INT, UINT, DINT   decimal, 16#FF, 0xFF or 2#1010, range-checked
//   REAL   a decimal number, nan, inf, -inf; refused when it overflows REAL
//   TIME   a duration (8s, T#1m30s, TIME#500ms) that is a whole number of
//          ticks, or a tick count (119318ticks)
// On failure says why in error.
std::optional<Value> parse_value(const std::string& text, VarType t, std::string& error);

// Whether raw is a value parse_value gives a variable of type t and size
// bytes: no bit outside its bytes, and a NaN REAL only as nan or -nan.
bool is_writable_raw(VarType t, uint32_t size, uint64_t raw);

// Parses a bit pattern for a variable of size bytes (0x447A0000 or 16#...).
std::optional<uint64_t> parse_bits(const std::string& text, uint32_t size, std::string& error);

// The value as a person reads it: TRUE, 16#08, -25536, 50.125, 8s. A REAL is
// the shortest text that reads back to the same float.
std::string format_value(const Value& v);
// A number as a CSV or chart reads it: BOOL 0/1, TIME in seconds, a REAL as
// the shortest text of the float.
std::string format_number(const Value& v);
double numeric(const Value& v);

// Durations as IEC time literals or plain: 8s, 7.5s, 100ms, 1m30s, 2h, 1d,
// 250us, T#8S, TIME#500ms; any case. Exact to the nanosecond: a duration
// finer than that, or longer than the nanosecond range, is refused.
std::optional<int64_t> parse_duration_ns(const std::string& text);
// Seconds with three decimals, as results are reported: "8.100 s".
std::string format_seconds(int64_t ns);
// A duration as it would be written in a scenario: "8s", "100ms", "1.25s".
std::string format_duration(int64_t ns);

// Plain decimal digits (no sign, no prefix) of a whole number from low to
// high; nullopt otherwise, a huge word included.
std::optional<uint64_t> parse_digits(const std::string& text, uint64_t low, uint64_t high);

// Text a person wrote, quoted for a message and cut after 64 characters, so
// that a huge word is not echoed whole.
std::string quoted(const std::string& text);

// The runtime clock's ticks for a simulated time: floor(ns x 1193182 / 10^9),
// exact over the whole range of ns.
int64_t ticks_for_ns(int64_t ns);

}  // namespace qvsim
