// Values from what a person writes: one reader per family of types (BOOL,
// the whole numbers, REAL, TIME), and bit patterns; each says why it
// refuses a text. Showing values is in value_text.cpp, durations in
// durations.cpp.
#include "values.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "text.h"

namespace qvsim {

namespace {

// An unsigned integer in decimal, 16#hex, 0xhex or 2#binary, with its sign
// said apart; nullopt when not a number of at most 64 bits.
std::optional<uint64_t> parse_magnitude(const std::string& text, bool& negative) {
  std::string s = text;
  negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s = s.substr(1);
  }
  int base = 10;
  if (s.rfind("16#", 0) == 0) base = 16, s = s.substr(3);
  else if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0) base = 16, s = s.substr(2);
  else if (s.rfind("2#", 0) == 0) base = 2, s = s.substr(2);
  std::erase(s, '_');
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A whole number up to 2^62 either way; nullopt when not a number.
std::optional<int64_t> parse_integer(const std::string& text) {
  bool negative = false;
  const auto v = parse_magnitude(text, negative);
  if (!v || *v > (1ull << 62)) return std::nullopt;
  return negative ? -static_cast<int64_t>(*v) : static_cast<int64_t>(*v);
}

// TRUE / FALSE, 1 / 0, or a raw byte, which the program reads as TRUE when
// it is not 0.
std::optional<Value> parse_bool(const std::string& text, std::string& error) {
  Value v{VarType::Bool, 0};
  const std::string u = upper(text);
  if (u == "TRUE" || u == "1") v.raw = 1;
  else if (u == "FALSE" || u == "0") v.raw = 0;
  else if (u.rfind("16#", 0) == 0 || u.rfind("0X", 0) == 0) {
    const auto n = parse_integer(text);
    if (!n || *n < 0 || *n > 255) {
      error = quoted(text) + " is not a BOOL byte (16#00 to 16#FF)";
      return std::nullopt;
    }
    v.raw = static_cast<uint64_t>(*n);
  } else {
    error = quoted(text) + " is not a BOOL (TRUE, FALSE or a raw byte such as 16#02)";
    return std::nullopt;
  }
  return v;
}

// BYTE, USINT, INT, UINT or DINT: a whole number in the type's range, held
// in the type's bytes.
std::optional<Value> parse_whole(const std::string& text, VarType t, std::string& error) {
  struct Range {
    int64_t lo, hi;
    uint64_t bytes;
  };
  const Range r = t == VarType::Dint   ? Range{INT32_MIN, INT32_MAX, 0xFFFFFFFFull}
                  : t == VarType::Int  ? Range{-32768, 32767, 0xFFFFull}
                  : t == VarType::Uint ? Range{0, 65535, 0xFFFFull}
                                       : Range{0, 255, 0xFFull};  // BYTE, USINT
  const auto n = parse_integer(text);
  if (!n) {
    error = quoted(text) + " is not a whole number";
    return std::nullopt;
  }
  if (*n < r.lo || *n > r.hi) {
    error = quoted(text) + " is out of range for " + type_name(t) + " (" + std::to_string(r.lo) + " to " +
            std::to_string(r.hi) + ")";
    return std::nullopt;
  }
  return Value{t, static_cast<uint64_t>(*n) & r.bytes};
}

// A decimal number, nan, -nan or an infinity; refused when it overflows a
// float.
std::optional<Value> parse_real(const std::string& text, std::string& error) {
  const std::string u = upper(text);
  float f = 0;
  if (u == "NAN" || u == "+NAN") f = std::bit_cast<float>(0x7FC00000u);
  else if (u == "-NAN") f = std::bit_cast<float>(0xFFC00000u);
  else if (u == "INF" || u == "+INF" || u == "INFINITY") f = INFINITY;
  else if (u == "-INF" || u == "-INFINITY") f = -INFINITY;
  else {
    const char* first = text.data() + (text.size() > 0 && text[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), f);
    if (text.empty() || end != text.data() + text.size() || ec == std::errc::invalid_argument) {
      error = quoted(text) + " is not a REAL number";
      return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
      // from_chars reports both overflow and underflow; only overflow is
      // an error: a tiny number rounds to a denormal or zero, as IEEE says.
      if (std::fabs(std::strtod(text.c_str(), nullptr)) > 1.0) {
        error = quoted(text) + " is out of range for REAL";
        return std::nullopt;
      }
      f = std::strtof(text.c_str(), nullptr);
    }
  }
  return Value{VarType::Real, std::bit_cast<uint32_t>(f)};
}

// A tick count (119318ticks), or a duration, signed, that is a whole
// number of ticks.
std::optional<Value> parse_time(const std::string& text, std::string& error) {
  const std::string u = upper(text);
  if (u.size() > 5 && u.ends_with("TICKS")) {
    const auto n = parse_integer(text.substr(0, text.size() - 5));
    if (!n) {
      error = quoted(text) + " is not a tick count";
      return std::nullopt;
    }
    return Value{VarType::Time, static_cast<uint64_t>(*n)};
  }
  const bool negative = !text.empty() && text[0] == '-';
  const auto ns = parse_duration_ns(negative ? text.substr(1) : text);
  if (!ns) {
    error = quoted(text) + " is not a TIME (write 8s, 100ms, T#1m30s or 119318ticks)";
    return std::nullopt;
  }
  const int64_t ticks = ticks_for_ns(*ns);
  if ((*ns % kNsPerSecond) * kTicksPerSecond % kNsPerSecond != 0) {
    // Not a whole number of ticks (1/1193182 s): say which ones are near.
    const int64_t above = ticks + 1;
    error = quoted(text) + " is not a whole number of ticks (1 s = 1193182 ticks); write " +
            std::to_string(ticks) + "ticks or " + std::to_string(above) + "ticks";
    return std::nullopt;
  }
  return Value{VarType::Time, static_cast<uint64_t>(negative ? -ticks : ticks)};
}

}  // namespace

std::optional<Value> parse_value(const std::string& text, VarType t, std::string& error) {
  switch (t) {
    case VarType::Bool: return parse_bool(text, error);
    case VarType::Byte:
    case VarType::Usint:
    case VarType::Int:
    case VarType::Uint:
    case VarType::Dint: return parse_whole(text, t, error);
    case VarType::Real: return parse_real(text, error);
    case VarType::Time: return parse_time(text, error);
  }
  return std::nullopt;
}

std::optional<uint64_t> parse_digits(const std::string& text, uint64_t low, uint64_t high) {
  uint64_t v = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return std::nullopt;
  return v;
}

std::string quoted(const std::string& text) {
  constexpr size_t kShown = 64;
  return "'" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "'";
}

bool is_writable_raw(VarType t, uint32_t size, uint64_t raw) {
  const uint32_t width = t == VarType::Time                          ? 8
                         : t == VarType::Dint || t == VarType::Real  ? 4
                         : t == VarType::Int || t == VarType::Uint   ? 2
                                                                     : 1;
  if (size != width || (width < 8 && raw >> (8 * width) != 0)) return false;
  // A tick count is read up to 2^62 either way, as parse_value reads it.
  if (t == VarType::Time) return static_cast<int64_t>(raw) >= -(int64_t{1} << 62) && static_cast<int64_t>(raw) <= (int64_t{1} << 62);
  if (t == VarType::Real) {
    const bool nan = (raw & 0x7F800000u) == 0x7F800000u && (raw & 0x007FFFFFu) != 0;
    return !nan || raw == 0x7FC00000u || raw == 0xFFC00000u;
  }
  return true;
}

std::optional<uint64_t> parse_bits(const std::string& text, uint32_t size, std::string& error) {
  // Every bit of the variable's width, up to all 64 of a TIME.
  bool negative = false;
  const auto n = parse_magnitude(text, negative);
  const uint64_t limit = size >= 8 ? ~0ull : (1ull << (8 * size)) - 1;
  if (!n || negative || *n > limit) {
    error = quoted(text) + " is not a bit pattern of " + std::to_string(size) + " bytes";
    return std::nullopt;
  }
  return *n;
}

}  // namespace qvsim
