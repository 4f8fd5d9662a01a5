#include "values.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "text.h"

namespace qvsim {

namespace {

bool starts_with_ci(const std::string& s, const char* prefix, size_t n) {
  return s.size() >= n && upper(s.substr(0, n)) == prefix;
}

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

std::string shortest(float f) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, f);
  return std::string(text, r.ptr);
}

}  // namespace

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

int64_t ticks_for_ns(int64_t ns) {
  // ns = q * 10^9 + r with 0 <= r < 10^9, so floor(ns * f / 10^9) is
  // q * f + floor(r * f / 10^9), and neither product overflows.
  int64_t q = ns / kNsPerSecond;
  int64_t r = ns % kNsPerSecond;
  if (r < 0) r += kNsPerSecond, q -= 1;
  return q * kTicksPerSecond + r * kTicksPerSecond / kNsPerSecond;
}

std::optional<int64_t> parse_duration_ns(const std::string& text) {
  std::string s = text;
  if (starts_with_ci(s, "TIME#", 5)) s = s.substr(5);
  else if (starts_with_ci(s, "T#", 2)) s = s.substr(2);
  s = upper(s);
  std::erase(s, '_');
  if (s.empty()) return std::nullopt;
  // One or more parts, each a decimal number and a unit: 1M30S, 1.5S.
  int64_t total = 0;
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    std::string whole = s.substr(start, i - start), fraction;
    if (i < s.size() && s[i] == '.') {
      const size_t f = ++i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      fraction = s.substr(f, i - f);
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    const size_t u = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    const std::string unit = s.substr(u, i - u);
    int64_t scale = 0;
    if (unit == "D") scale = 86400 * kNsPerSecond;
    else if (unit == "H") scale = 3600 * kNsPerSecond;
    else if (unit == "M" || unit == "MIN") scale = 60 * kNsPerSecond;
    else if (unit == "S") scale = kNsPerSecond;
    else if (unit == "MS") scale = 1'000'000;
    else if (unit == "US") scale = 1'000;
    else if (unit == "NS") scale = 1;
    else return std::nullopt;
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (whole.size() > 19 || fraction.size() > 18) return std::nullopt;
    int64_t part = 0, frac = 0, denominator = 1;
    for (char c : whole)
      if (__builtin_mul_overflow(part, 10, &part) || __builtin_add_overflow(part, c - '0', &part)) return std::nullopt;
    if (__builtin_mul_overflow(part, scale, &part)) return std::nullopt;
    for (char c : fraction) frac = frac * 10 + (c - '0'), denominator *= 10;
    // frac / denominator of a unit must be a whole number of nanoseconds.
    const int64_t g = std::gcd(scale, denominator);
    if (frac % (denominator / g) != 0) return std::nullopt;
    int64_t frac_ns = 0;
    if (__builtin_mul_overflow(frac / (denominator / g), scale / g, &frac_ns)) return std::nullopt;
    if (__builtin_add_overflow(total, part, &total) || __builtin_add_overflow(total, frac_ns, &total)) return std::nullopt;
  }
  return static_cast<int64_t>(total);
}

std::string format_seconds(int64_t ns) {
  // In whole numbers, to the millisecond or the nanosecond: a double would
  // round past 2^53 ns.
  char text[48];
  const uint64_t u = ns < 0 ? 0 - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
  const auto whole = static_cast<unsigned long long>(u / 1'000'000'000), part = static_cast<unsigned long long>(u % 1'000'000'000);
  if (part % 1'000'000 == 0) std::snprintf(text, sizeof text, "%s%llu.%03llu s", ns < 0 ? "-" : "", whole, part / 1'000'000);
  else std::snprintf(text, sizeof text, "%s%llu.%09llu s", ns < 0 ? "-" : "", whole, part);
  return text;
}

std::string format_duration(int64_t ns) {
  const bool negative = ns < 0;
  const uint64_t u = negative ? 0 - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
  std::string out;
  if (u >= static_cast<uint64_t>(kNsPerSecond) || u == 0) {
    // Seconds with as many decimals as it takes: 8s, 7.9s, 1.25s.
    std::string fraction = std::to_string(u % kNsPerSecond + kNsPerSecond).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    out = std::to_string(u / kNsPerSecond) + (fraction.empty() ? "" : "." + fraction) + "s";
  } else if (u % 1'000'000 == 0) {
    out = std::to_string(u / 1'000'000) + "ms";
  } else if (u % 1'000 == 0) {
    out = std::to_string(u / 1'000) + "us";
  } else {
    out = std::to_string(u) + "ns";
  }
  return negative ? "-" + out : out;
}

std::optional<Value> parse_value(const std::string& text, VarType t, std::string& error) {
  Value v{t, 0};
  auto integer_in = [&](int64_t lo, int64_t hi) -> bool {
    const auto n = parse_integer(text);
    if (!n) {
      error = quoted(text) + " is not a whole number";
      return false;
    }
    if (*n < lo || *n > hi) {
      error = quoted(text) + " is out of range for " + type_name(t) + " (" + std::to_string(lo) + " to " +
              std::to_string(hi) + ")";
      return false;
    }
    v.raw = static_cast<uint64_t>(*n) & (t == VarType::Dint                         ? 0xFFFFFFFFull
                                         : t == VarType::Int || t == VarType::Uint ? 0xFFFFull
                                                                                   : 0xFFull);
    return true;
  };
  switch (t) {
    case VarType::Bool: {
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
    case VarType::Byte:
    case VarType::Usint: return integer_in(0, 255) ? std::optional(v) : std::nullopt;
    case VarType::Int: return integer_in(-32768, 32767) ? std::optional(v) : std::nullopt;
    case VarType::Uint: return integer_in(0, 65535) ? std::optional(v) : std::nullopt;
    case VarType::Dint: return integer_in(INT32_MIN, INT32_MAX) ? std::optional(v) : std::nullopt;
    case VarType::Real: {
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
      v.raw = std::bit_cast<uint32_t>(f);
      return v;
    }
    case VarType::Time: {
      const std::string u = upper(text);
      if (u.size() > 5 && u.ends_with("TICKS")) {
        const auto n = parse_integer(text.substr(0, text.size() - 5));
        if (!n) {
          error = quoted(text) + " is not a tick count";
          return std::nullopt;
        }
        v.raw = static_cast<uint64_t>(*n);
        return v;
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
      v.raw = static_cast<uint64_t>(negative ? -ticks : ticks);
      return v;
    }
  }
  return std::nullopt;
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
      const auto n = static_cast<long long>(numeric(v));
      return std::to_string(n);
    }
  }
}

std::string format_value(const Value& v) {
  char text[64];
  switch (v.type) {
    case VarType::Bool: {
      const unsigned byte = v.raw & 0xFF;
      if (byte > 1) std::snprintf(text, sizeof text, "TRUE (byte 16#%02X)", byte);
      else std::snprintf(text, sizeof text, "%s", byte ? "TRUE" : "FALSE");
      return text;
    }
    case VarType::Byte: std::snprintf(text, sizeof text, "16#%02X", static_cast<unsigned>(v.raw & 0xFF)); return text;
    case VarType::Real: return format_number(v);
    case VarType::Time: {
      const auto ticks = static_cast<int64_t>(v.raw);
      if (ticks % kTicksPerSecond == 0) return std::to_string(ticks / kTicksPerSecond) + "s";
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.6g", numeric(v));  // the tick count is the exact value
      return std::string(seconds) + "s (" + std::to_string(ticks) + " ticks)";
    }
    default: return format_number(v);
  }
}

}  // namespace qvsim
