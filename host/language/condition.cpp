#include "condition.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace qvsim {

namespace {

std::optional<Op> parse_op(const std::string& s) {
  if (s == "==" || s == "=") return Op::Eq;
  if (s == "!=" || s == "<>") return Op::Ne;
  if (s == "<") return Op::Lt;
  if (s == "<=") return Op::Le;
  if (s == ">") return Op::Gt;
  if (s == ">=") return Op::Ge;
  if (s == "bits") return Op::Bits;
  return std::nullopt;
}

// A comparison's characters: never part of a name or a value.
bool is_operator_char(char c) { return c == '=' || c == '!' || c == '<' || c == '>'; }

// The words with their operators apart, as they are typed in watch
// expressions and tight conditions: "OO2_1.VALUE==1111.0" is three words.
std::vector<std::string> operators_apart(const std::vector<std::string>& words, size_t first, size_t last) {
  std::vector<std::string> out;
  for (size_t k = first; k < last; ++k) {
    const std::string& w = words[k];
    for (size_t i = 0, j; i < w.size(); i = j) {
      const bool op = is_operator_char(w[i]);
      for (j = i + 1; j < w.size() && is_operator_char(w[j]) == op;) ++j;
      out.push_back(w.substr(i, j - i));
    }
  }
  return out;
}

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

std::optional<Condition> parse_condition(const std::vector<std::string>& words, size_t first, size_t last,
                                         const VariableMap& map, std::string& error) {
  const std::vector<std::string> w = operators_apart(words, first, last);
  Condition cond;
  cond.any.emplace_back();
  size_t i = 0;
  const size_t n = w.size();
  if (i >= n) {
    error = "expected a condition: NAME == VALUE";
    return std::nullopt;
  }
  while (true) {
    if (n - i < 3) {
      error = "expected a comparison: NAME OP VALUE (OP: == != < <= > >= bits)";
      return std::nullopt;
    }
    Comparison c;
    c.var = map.find(w[i]);
    if (!c.var) {
      error = unknown_name(map, w[i]);
      return std::nullopt;
    }
    const auto op = parse_op(w[i + 1]);
    if (!op) {
      error = "unknown comparison '" + w[i + 1] + "' (use == != < <= > >= or bits)";
      return std::nullopt;
    }
    c.op = *op;
    c.text = w[i] + " " + w[i + 1] + " " + w[i + 2];
    const std::string& operand = w[i + 2];
    if (c.op == Op::Bits) {
      const auto bits = parse_bits(operand, c.var->size, error);
      if (!bits) return std::nullopt;
      c.value = {c.var->type, *bits};
    } else if (const Variable* other = map.find(operand)) {
      c.other = other;
    } else {
      const auto v = parse_value(operand, c.var->type, error);
      if (!v) {
        error += " for " + c.var->name;
        return std::nullopt;
      }
      c.value = *v;
    }
    i += 3;
    if (i < n && w[i] == "tolerance") {
      if (i + 1 >= n) {
        error = "'tolerance' needs a value";
        return std::nullopt;
      }
      if (c.op != Op::Eq && c.op != Op::Ne) {
        error = "a tolerance applies to == and != only; " + w[i - 2] + " compares exactly";
        return std::nullopt;
      }
      const VarType t = c.var->type;
      if (t != VarType::Real && t != VarType::Time) {
        error = "a tolerance applies to REAL and TIME values only";
        return std::nullopt;
      }
      const std::string& text = w[i + 1];
      char* end = nullptr;
      const double plain = std::strtod(text.c_str(), &end);
      double tol = -1;
      if (!text.empty() && *end == '\0') {
        tol = t == VarType::Time ? plain * kTicksPerSecond : plain;  // a plain TIME tolerance is in seconds
      } else if (t == VarType::Time) {
        if (const auto ns = parse_duration_ns(text)) tol = static_cast<double>(*ns) * kTicksPerSecond / 1e9;
      }
      if (!(tol >= 0) || !std::isfinite(tol)) {
        error = quoted(text) + " is not a tolerance (a number of 0 or more" +
                (t == VarType::Time ? std::string(", or a duration such as 100ms)") : std::string(")"));
        return std::nullopt;
      }
      c.tolerance = tol;
      c.text += " tolerance " + text;
      i += 2;
    }
    cond.any.back().push_back(c);
    if (i >= n) break;
    if (w[i] == "and") {
      ++i;
    } else if (w[i] == "or") {
      cond.any.emplace_back();
      ++i;
    } else {
      error = "unexpected '" + w[i].substr(0, 64) + "' (join comparisons with 'and' or 'or')";
      return std::nullopt;
    }
  }
  for (size_t k = first; k < last; ++k) cond.text += (k > first ? " " : "") + words[k];
  return cond;
}

}  // namespace qvsim
