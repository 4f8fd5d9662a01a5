// Values in their controller types: parsing what a person writes, showing
// what the module holds, and durations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "variable_map.h"

namespace qvsim {

inline constexpr int64_t kTicksPerSecond = 1193182;

// A value as the bytes of its variable (little-endian, up to 8 bytes).
struct Value {
  VarType type = VarType::Bool;
  uint64_t raw = 0;
};

// Parses text as a value of type t: BOOL TRUE/FALSE/1/0; integers in decimal,
// 16#FF or 0xFF, range-checked; REAL as a decimal number, nan or inf; TIME
// as a duration (8s, 100ms, T#1.5s). On failure says why in error.
std::optional<Value> parse_value(const std::string& text, VarType t, std::string& error);

// Parses a bit pattern for a variable of size bytes (0x447A0000 or 16#...).
std::optional<uint64_t> parse_bits(const std::string& text, uint32_t size, std::string& error);

// The value as a person reads it: TRUE, 16#08, -25536, 50.125, 8s.
std::string format_value(const Value& v);
// A plain number for CSV files and charts (BOOL 0/1, TIME in seconds).
double numeric(const Value& v);

// Durations: 8s, 7.5s, 100ms, 2m, 1h, T#8s; returns nanoseconds.
std::optional<int64_t> parse_duration_ns(const std::string& text);
std::string format_seconds(int64_t ns);

}  // namespace qvsim
