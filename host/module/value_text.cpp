// Values as a person reads them (TRUE, 16#08, 50.125, 8s) and as a CSV or
// chart reads them (numbers).
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "values.h"

namespace qvsim {

namespace {

std::string shortest(float f) {
  char text[32];
  // The float overload matters: 0.1f gives 0.1, where the same value widened to double would give
  // 0.10000000149011612. to_chars writes no terminating zero, so the string ends at r.ptr.
  const auto r = std::to_chars(text, text + sizeof text, f);
  return std::string(text, r.ptr);
}

}  // namespace

// Each type takes only its own low bytes of raw, and the signed casts restore the sign: an INT
// holding 16#9C40 is 40000 unsigned and reads as -25536.
double numeric(const Value& v) {
  switch (v.type) {
    case VarType::Bool: return (v.raw & 0xFF) != 0 ? 1 : 0;
    case VarType::Byte:
    case VarType::Usint: return static_cast<double>(v.raw & 0xFF);
    case VarType::Int: return static_cast<int16_t>(v.raw);
    case VarType::Uint: return static_cast<uint16_t>(v.raw);
    case VarType::Dint: return static_cast<int32_t>(v.raw);
    case VarType::Real: return std::bit_cast<float>(static_cast<uint32_t>(v.raw));
    case VarType::Time: return static_cast<double>(static_cast<int64_t>(v.raw)) / kTicksPerSecond;
  }
  return 0;
}

std::string format_number(const Value& v) {
  switch (v.type) {
    case VarType::Real: {
      const float f = std::bit_cast<float>(static_cast<uint32_t>(v.raw));
      if (std::isnan(f)) return "nan";
      return shortest(f);
    }
    case VarType::Time: {
      char text[48];
      const auto r = std::to_chars(text, text + sizeof text, numeric(v));
      return std::string(text, r.ptr);
    }
    default: {
      // BOOL and the whole-number types need at most 32 bits, which a double holds exactly, so
      // going through numeric loses nothing.
      const auto n = static_cast<long long>(numeric(v));
      return std::to_string(n);
    }
  }
}

std::string format_value(const Value& v) {
  char text[64];
  switch (v.type) {
    case VarType::Bool: {
      // A byte above 1 still counts as TRUE but stays visible: 2 gives TRUE (byte 16#02).
      const unsigned byte = v.raw & 0xFF;
      if (byte > 1) std::snprintf(text, sizeof text, "TRUE (byte 16#%02X)", byte);
      else std::snprintf(text, sizeof text, "%s", byte ? "TRUE" : "FALSE");
      return text;
    }
    case VarType::Byte: std::snprintf(text, sizeof text, "16#%02X", static_cast<unsigned>(v.raw & 0xFF)); return text;
    case VarType::Real: return format_number(v);
    case VarType::Time: {
      const auto ticks = static_cast<int64_t>(v.raw);
      // 9545456 ticks divide evenly and give 8s; 596591 do not and give 0.5s (596591 ticks).
      if (ticks % kTicksPerSecond == 0) return std::to_string(ticks / kTicksPerSecond) + "s";
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.6g", numeric(v));  // the tick count is the exact value
      return std::string(seconds) + "s (" + std::to_string(ticks) + " ticks)";
    }
    default: return format_number(v);
  }
}

}  // namespace qvsim
