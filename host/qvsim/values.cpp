/*
 * Turns text into typed raw bits and back. parse_value chooses a reader by type, checks the result
 * against the type's range and stores it in the low bytes of Value::raw, while numeric reverses
 * that by casting or reinterpreting the same bits and format_value builds most of its text on
 * numeric. TIME goes from text to nanoseconds and then to ticks. Failure is an empty optional, and
 * parse_value and parse_bits also fill error. The functions share no state.
 */
#include "values.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qvsim {

namespace {

// std::toupper is undefined for a negative char, hence the cast through unsigned char.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Integer in decimal, 16#hex, 0xhex or 2#binary; nullopt when not a number.
std::optional<int64_t> parse_integer(const std::string& text) {
  std::string s = text;
  bool negative = false;
  // The sign is taken before the base prefix, so -16#10 strips to 16#10, reads as hexadecimal 16
  // and returns -16.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s = s.substr(1);
  }
  int base = 10;
  if (s.rfind("16#", 0) == 0) base = 16, s = s.substr(3);
  else if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0) base = 16, s = s.substr(2);
  else if (s.rfind("2#", 0) == 0) base = 2, s = s.substr(2);
  // Underscores only group digits: 1_000 reads as 1000. A bare prefix such as 16# leaves nothing
  // and is refused.
  std::erase(s, '_');
  if (s.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s.c_str(), &end, base);
  // Rejects trailing characters and overflow. The 2^62 limit keeps the cast and the negation
  // inside int64_t, and it also catches --5, whose second sign makes strtoull wrap to a huge
  // number.
  if (*end != '\0' || errno == ERANGE || v > (1ull << 62)) return std::nullopt;
  return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

}  // namespace

std::optional<int64_t> parse_duration_ns(const std::string& text) {
  std::string s = text;
  if (s.rfind("T#", 0) == 0 || s.rfind("t#", 0) == 0) s = s.substr(2);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(s.c_str(), &end);
  // With no digits strtod leaves end at the start; inf and nan do parse but are not durations.
  // What follows the number must be exactly one unit, so a bare 8 and 1m30s both fail.
  if (end == s.c_str() || !std::isfinite(number)) return std::nullopt;
  const std::string unit = end;
  double scale = 0;
  if (unit == "s") scale = 1e9;
  else if (unit == "ms") scale = 1e6;
  else if (unit == "us") scale = 1e3;
  else if (unit == "m" || unit == "min") scale = 60e9;
  else if (unit == "h") scale = 3600e9;
  else return std::nullopt;
  const double ns = number * scale;
  // The bound lies just under the int64_t maximum of about 9.223e18, since llround has no defined
  // result beyond it.
  if (std::fabs(ns) > 9.2e18) return std::nullopt;
  return static_cast<int64_t>(std::llround(ns));
}

std::string format_seconds(int64_t ns) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ns) / 1e9);
  return text;
}

std::optional<Value> parse_value(const std::string& text, VarType t, std::string& error) {
  Value v{t, 0};
  // Shared by the integer types: reads text and, on success, sets v.raw; otherwise it sets error
  // and leaves v alone.
  auto integer_in = [&](int64_t lo, int64_t hi) -> bool {
    const auto n = parse_integer(text);
    if (!n) {
      error = "'" + text + "' is not a whole number";
      return false;
    }
    if (*n < lo || *n > hi) {
      error = text + " is out of range for " + type_name(t) + " (" + std::to_string(lo) + " to " +
              std::to_string(hi) + ")";
      return false;
    }
    // Masking drops the sign extension above the type's width: INT -25536 is stored as 0x9C40, and
    // numeric gets -25536 back through its int16_t cast.
    v.raw = static_cast<uint64_t>(*n) & (t == VarType::Dint ? 0xFFFFFFFFull : t == VarType::Int || t == VarType::Uint ? 0xFFFFull : 0xFFull);
    return true;
  };
  switch (t) {
    case VarType::Bool: {
      const std::string u = upper(text);
      if (u == "TRUE" || u == "1") v.raw = 1;
      else if (u == "FALSE" || u == "0") v.raw = 0;
      else {
        error = "'" + text + "' is not a BOOL (TRUE or FALSE)";
        return std::nullopt;
      }
      return v;
    }
    case VarType::Byte:
    // The condition runs first, so v already holds the parsed bits when it is copied into the
    // result.
    case VarType::Usint: return integer_in(0, 255) ? std::optional(v) : std::nullopt;
    case VarType::Int: return integer_in(-32768, 32767) ? std::optional(v) : std::nullopt;
    case VarType::Uint: return integer_in(0, 65535) ? std::optional(v) : std::nullopt;
    case VarType::Dint: return integer_in(INT32_MIN, INT32_MAX) ? std::optional(v) : std::nullopt;
    case VarType::Real: {
      char* end = nullptr;
      const float f = std::strtof(text.c_str(), &end);
      // Empty text needs its own test, because there *end is '\0' although nothing was read.
      if (text.empty() || *end != '\0') {
        error = "'" + text + "' is not a REAL number";
        return std::nullopt;
      }
      // strtof turns a number that is too large, such as 1e39, into infinity; only text that
      // itself spells inf may give one.
      if (std::isinf(f) && upper(text).find("INF") == std::string::npos) {
        error = text + " is out of range for REAL";
        return std::nullopt;
      }
      v.raw = std::bit_cast<uint32_t>(f);
      return v;
    }
    case VarType::Time: {
      const auto ns = parse_duration_ns(text);
      if (!ns) {
        error = "'" + text + "' is not a TIME (write 8s, 100ms or T#1.5s)";
        return std::nullopt;
      }
      // Rounds to the nearest tick: 100ms is 119318.2 ticks and becomes 119318.
      const int64_t ticks = static_cast<int64_t>(std::llround(static_cast<double>(*ns) * kTicksPerSecond / 1e9));
      v.raw = static_cast<uint64_t>(ticks);
      return v;
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> parse_bits(const std::string& text, uint32_t size, std::string& error) {
  const auto n = parse_integer(text);
  // Shifting a 64-bit value by 64 is undefined, so 8 bytes and more take the all-ones limit
  // directly. Two bytes give 65535.
  const uint64_t limit = size >= 8 ? ~0ull : (1ull << (8 * size)) - 1;
  if (!n || *n < 0 || static_cast<uint64_t>(*n) > limit) {
    error = "'" + text + "' is not a bit pattern of " + std::to_string(size) + " bytes";
    return std::nullopt;
  }
  return static_cast<uint64_t>(*n);
}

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

std::string format_value(const Value& v) {
  char text[64];
  switch (v.type) {
    case VarType::Bool: {
      // A BOOL byte other than 0 or 1 counts as TRUE, but its number is shown so that the odd
      // content stays visible.
      const unsigned byte = v.raw & 0xFF;
      if (byte > 1) std::snprintf(text, sizeof text, "TRUE (byte %u)", byte);
      else std::snprintf(text, sizeof text, "%s", byte ? "TRUE" : "FALSE");
      break;
    }
    case VarType::Byte: std::snprintf(text, sizeof text, "16#%02X", static_cast<unsigned>(v.raw & 0xFF)); break;
    // Nine significant digits are enough to tell any two different floats apart.
    case VarType::Real: std::snprintf(text, sizeof text, "%.9g", numeric(v)); break;
    case VarType::Time: {
      const auto ticks = static_cast<int64_t>(v.raw);
      // Only an exact multiple prints as plain seconds: 9545456 ticks give 8s, while 119318 give
      // 0.0999998s (119318 ticks).
      if (ticks % kTicksPerSecond == 0) std::snprintf(text, sizeof text, "%llds", static_cast<long long>(ticks / kTicksPerSecond));
      else std::snprintf(text, sizeof text, "%.6gs (%lld ticks)", numeric(v), static_cast<long long>(ticks));
      break;
    }
    default: std::snprintf(text, sizeof text, "%.0f", numeric(v)); break;
  }
  return text;
}

}  // namespace qvsim
