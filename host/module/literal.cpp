/*
 * Writes a value as text by its type, with care for the cases where a plain form would lose bits
 * or read back as another type; the remaining types go straight to format_value.
 */
#include "literal.h"

#include <cstdint>
#include <cstdio>

namespace qvsim {

std::string literal(const Value& v) {
  switch (v.type) {
    case VarType::Bool: {
      const unsigned byte = v.raw & 0xFF;
      if (byte <= 1) return byte ? "TRUE" : "FALSE";
      char text[8];
      std::snprintf(text, sizeof text, "16#%02X", byte);  // a raw byte, as a scenario can set it
      return text;
    }
    case VarType::Real: {
      std::string text = format_value(v);
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // 1000 -> 1000.0; nan and inf stay
      return text;
    }
    case VarType::Time: {
      const auto ticks = static_cast<int64_t>(v.raw);
      // Negating in unsigned arithmetic also holds for INT64_MIN.
      const uint64_t u = ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
      const uint64_t whole = u / kTicksPerSecond, part = u % kTicksPerSecond;
      constexpr uint64_t kMostSeconds = static_cast<uint64_t>(INT64_MAX / kNsPerSecond) - 1;
      // ticks_for_ns rounds down, so an inexact time would not read back: 596592 ticks is about
      // 500000838.09 ns, and 500000838 ns gives 596591 ticks. Only exact times become a duration,
      // such as 596591 ticks as 500ms. The bound on whole keeps the sum within int64_t.
      if (part * kNsPerSecond % kTicksPerSecond == 0 && whole <= kMostSeconds) {
        const auto ns = static_cast<int64_t>(whole * kNsPerSecond + part * kNsPerSecond / kTicksPerSecond);
        return format_duration(ticks < 0 ? -ns : ns);
      }
      return std::to_string(ticks) + "ticks";
    }
    default: return format_value(v);
  }
}

}  // namespace qvsim
