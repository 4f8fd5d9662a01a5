// Conditions from their words: comparisons of a variable with a value or
// with another variable, with a tolerance where one applies, joined by
// "and" and "or".
#include <cmath>
#include <cstdlib>

#include "condition.h"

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

// What c compares its variable with: a bit pattern for "bits", else another
// variable by its name, else a value of the variable's type.
bool read_operand(Comparison& c, const std::string& operand, const VariableMap& map, std::string& error) {
  if (c.op == Op::Bits) {
    const auto bits = parse_bits(operand, c.var->size, error);
    if (!bits) return false;
    c.value = {c.var->type, *bits};
  } else if (const Variable* other = map.find(operand)) {
    c.other = other;
  } else {
    const auto v = parse_value(operand, c.var->type, error);
    if (!v) {
      error += " for " + c.var->name;
      return false;
    }
    c.value = *v;
  }
  return true;
}

// "tolerance T" after the comparison c, whose operator is w[i - 2] and
// whose "tolerance" is w[i]: T in the units of c's variable.
bool read_tolerance(Comparison& c, const std::vector<std::string>& w, size_t i, std::string& error) {
  if (i + 1 >= w.size()) {
    error = "'tolerance' needs a value";
    return false;
  }
  if (c.op != Op::Eq && c.op != Op::Ne) {
    error = "a tolerance applies to == and != only; " + w[i - 2] + " compares exactly";
    return false;
  }
  const VarType t = c.var->type;
  if (t != VarType::Real && t != VarType::Time) {
    error = "a tolerance applies to REAL and TIME values only";
    return false;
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
    return false;
  }
  c.tolerance = tol;
  c.text += " tolerance " + text;
  return true;
}

// The comparison at w[i]: NAME OP OPERAND, perhaps with a tolerance; i
// moves past it.
std::optional<Comparison> read_comparison(const std::vector<std::string>& w, size_t& i, const VariableMap& map,
                                          std::string& error) {
  if (w.size() - i < 3) {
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
  if (!read_operand(c, w[i + 2], map, error)) return std::nullopt;
  i += 3;
  if (i < w.size() && w[i] == "tolerance") {
    if (!read_tolerance(c, w, i, error)) return std::nullopt;
    i += 2;
  }
  return c;
}

}  // namespace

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
    auto c = read_comparison(w, i, map, error);
    if (!c) return std::nullopt;
    cond.any.back().push_back(std::move(*c));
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
