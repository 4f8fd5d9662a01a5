// Conditions at work: which variables a condition reads, and whether it
// holds for the values the module has now.
#include "condition.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qvsim {

namespace {

float as_float(const Value& v) { return std::bit_cast<float>(static_cast<uint32_t>(v.raw)); }
int64_t as_ticks(const Value& v) { return static_cast<int64_t>(v.raw); }

}  // namespace

std::vector<const Variable*> Condition::variables() const {
  std::vector<const Variable*> out;
  auto add = [&](const Variable* v) {
    if (v && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  };
  for (const auto& all : any)
    for (const Comparison& c : all) add(c.var), add(c.other);
  return out;
}

bool holds(const Comparison& c, const Reader& read) {
  const Value a = read(*c.var);
  if (c.op == Op::Bits) return a.raw == c.value.raw;
  const Value b = c.other ? read(*c.other) : c.value;
  const VarType ta = a.type, tb = b.type;
  if (ta == VarType::Real && tb == VarType::Real) {
    const float x = as_float(a), y = as_float(b);
    if (!c.other && std::isnan(y) && (c.op == Op::Eq || c.op == Op::Ne)) return (c.op == Op::Eq) == std::isnan(x);
    if (c.tolerance) {
      const bool near = x == y || std::fabs(static_cast<double>(x) - static_cast<double>(y)) <= *c.tolerance;
      return c.op == Op::Eq ? near : !near;  // NaN is near nothing
    }
    return compare(c.op, x, y);
  }
  if (ta == VarType::Time && tb == VarType::Time) {
    const int64_t x = as_ticks(a), y = as_ticks(b);
    if (c.tolerance) {
      const bool near = std::fabs(static_cast<double>(x) - static_cast<double>(y)) <= *c.tolerance;
      return c.op == Op::Eq ? near : !near;
    }
    return compare(c.op, x, y);
  }
  // Whole numbers and BOOL truth are exact in a double; a REAL against a
  // whole number compares the float's exact value.
  const double x = numeric(a), y = numeric(b);
  if (c.tolerance) {
    const bool near = x == y || std::fabs(x - y) <= *c.tolerance;
    return c.op == Op::Eq ? near : !near;
  }
  return compare(c.op, x, y);
}

bool holds(const Condition& c, const Reader& read) {
  for (const auto& all : c.any) {
    bool ok = true;
    for (const Comparison& cmp : all)
      if (!holds(cmp, read)) {
        ok = false;
        break;
      }
    if (ok) return true;
  }
  return false;
}

}  // namespace qvsim
