// Durations: read from what a person writes (8s, T#1m30s), shown as
// results are reported and as a scenario would write them, and turned into
// the runtime clock's ticks.
#include <cctype>
#include <cstdio>
#include <numeric>

#include "text.h"
#include "values.h"

namespace qvsim {

namespace {

bool starts_with_ci(const std::string& s, const char* prefix, size_t n) {
  return s.size() >= n && upper(s.substr(0, n)) == prefix;
}

}  // namespace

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

}  // namespace qvsim
