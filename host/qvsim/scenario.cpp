#include "scenario.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>

namespace qvsim {

namespace {

// Splits a line into words, dropping a comment: a # that starts a word.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w[0] == '#') break;
    out.push_back(w);
  }
  return out;
}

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

struct LineParser {
  const std::string& path;
  int line;
  const VariableMap& map;
  std::vector<std::string>& errors;

  void fail(const std::string& message) { errors.push_back(path + ":" + std::to_string(line) + ": " + message); }

  const Variable* variable(const std::string& name) {
    if (const Variable* v = map.find(name)) return v;
    std::string message = "unknown name '" + name + "'";
    const auto near = map.similar(name);
    if (!near.empty()) {
      message += " (did you mean";
      for (size_t i = 0; i < near.size(); ++i) message += (i ? ", " : " ") + near[i];
      message += "?)";
    }
    fail(message);
    return nullptr;
  }

  std::optional<Value> value(const std::string& text, const Variable& v) {
    std::string error;
    auto parsed = parse_value(text, v.type, error);
    if (!parsed) fail(error + " for " + v.name);
    return parsed;
  }

  // NAME OP VALUE [tolerance TOL], from w[first]; rest gets the words after it.
  std::optional<Condition> condition(const std::vector<std::string>& w, size_t first, size_t& next) {
    if (w.size() < first + 3) {
      fail("expected a condition: NAME == VALUE");
      return std::nullopt;
    }
    Condition c;
    c.var = variable(w[first]);
    if (!c.var) return std::nullopt;
    const auto op = parse_op(w[first + 1]);
    if (!op) {
      fail("unknown comparison '" + w[first + 1] + "' (use == != < <= > >= or bits)");
      return std::nullopt;
    }
    c.op = *op;
    c.text = w[first] + " " + w[first + 1] + " " + w[first + 2];
    if (c.op == Op::Bits) {
      std::string error;
      const auto bits = parse_bits(w[first + 2], c.var->size, error);
      if (!bits) {
        fail(error);
        return std::nullopt;
      }
      c.value = {c.var->type, *bits};
    } else {
      const auto v = value(w[first + 2], *c.var);
      if (!v) return std::nullopt;
      c.value = *v;
    }
    next = first + 3;
    if (next < w.size() && w[next] == "tolerance") {
      if (next + 1 >= w.size()) {
        fail("'tolerance' needs a number");
        return std::nullopt;
      }
      char* end = nullptr;
      const double tol = std::strtod(w[next + 1].c_str(), &end);
      if (*end != '\0' || !(tol >= 0)) {
        fail("'" + w[next + 1] + "' is not a tolerance (a number of 0 or more)");
        return std::nullopt;
      }
      if (c.var->type != VarType::Real && c.var->type != VarType::Time) {
        fail("a tolerance applies to REAL and TIME values only");
        return std::nullopt;
      }
      c.tolerance = tol;
      c.text += " tolerance " + w[next + 1];
      next += 2;
    }
    return c;
  }

  std::optional<int64_t> duration(const std::string& text) {
    const auto ns = parse_duration_ns(text);
    if (!ns || *ns <= 0) fail("'" + text + "' is not a duration (write 8s, 100ms, 2m)");
    return ns && *ns > 0 ? ns : std::nullopt;
  }

  bool done(const std::vector<std::string>& w, size_t next) {
    if (next < w.size()) {
      fail("unexpected '" + w[next] + "'");
      return false;
    }
    return true;
  }

  std::optional<Command> parse(const std::vector<std::string>& w) {
    Command c;
    c.line = line;
    const std::string& verb = w[0];
    size_t next = 1;
    if (verb == "set" || verb == "force") {
      c.kind = verb == "set" ? Command::Set : Command::Force;
      if (w.size() != 4 || w[2] != "=") {
        fail("write: " + verb + " NAME = VALUE");
        return std::nullopt;
      }
      c.var = variable(w[1]);
      if (!c.var) return std::nullopt;
      const auto v = value(w[3], *c.var);
      if (!v) return std::nullopt;
      c.value = *v;
      return c;
    }
    if (verb == "release") {
      if (w.size() != 2) {
        fail("write: release NAME, or release all");
        return std::nullopt;
      }
      if (w[1] == "all") {
        c.kind = Command::ReleaseAll;
        return c;
      }
      c.kind = Command::Release;
      c.var = variable(w[1]);
      return c.var ? std::optional(c) : std::nullopt;
    }
    if (verb == "run") {
      c.kind = Command::Run;
      if (w.size() == 3 && (w[2] == "cycles" || w[2] == "cycle")) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(w[1].c_str(), &end, 10);
        if (*end != '\0' || n == 0) {
          fail("'" + w[1] + "' is not a number of cycles");
          return std::nullopt;
        }
        c.cycles = n;
        return c;
      }
      if (w.size() != 2) {
        fail("write: run DURATION, or run N cycles");
        return std::nullopt;
      }
      const auto d = duration(w[1]);
      if (!d) return std::nullopt;
      c.duration_ns = *d;
      return c;
    }
    if (verb == "expect" || verb == "wait" || verb == "hold") {
      c.kind = verb == "expect" ? Command::Expect : verb == "wait" ? Command::Wait : Command::Hold;
      auto cond = condition(w, 1, next);
      if (!cond) return std::nullopt;
      c.condition = *cond;
      if (c.kind != Command::Expect) {
        const char* word = c.kind == Command::Wait ? "within" : "for";
        if (next + 2 != w.size() || w[next] != word) {
          fail(std::string("write: ") + verb + " CONDITION " + word + " DURATION");
          return std::nullopt;
        }
        const auto d = duration(w[next + 1]);
        if (!d) return std::nullopt;
        c.duration_ns = *d;
        return c;
      }
      return done(w, next) ? std::optional(c) : std::nullopt;
    }
    if (verb == "init") {
      c.kind = Command::Init;
      if (w.size() == 2 && w[1] == "warm") c.reason = 1;
      else if (w.size() == 2 && w[1] == "cold") c.reason = 0;
      else if (w.size() != 1) {
        fail("write: init, init cold or init warm");
        return std::nullopt;
      }
      return c;
    }
    if (verb == "period") {
      c.kind = Command::Period;
      if (w.size() != 2) {
        fail("write: period DURATION");
        return std::nullopt;
      }
      const auto d = duration(w[1]);
      if (!d) return std::nullopt;
      c.duration_ns = *d;
      return c;
    }
    if (verb == "echo") {
      c.kind = Command::Echo;
      for (size_t i = 1; i < w.size(); ++i) c.text += (i > 1 ? " " : "") + w[i];
      return c;
    }
    fail("unknown command '" + verb + "' (set, force, release, run, expect, wait, hold, init, period, echo)");
    return std::nullopt;
  }
};

}  // namespace

std::optional<Scenario> parse_scenario(const std::string& path, const VariableMap& map,
                                       std::vector<std::string>& errors) {
  std::ifstream in(path);
  if (!in) {
    errors.push_back(path + ": cannot read the file");
    return std::nullopt;
  }
  Scenario s{path, {}};
  const size_t errors_before = errors.size();
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    const auto w = words(text);
    if (w.empty()) continue;
    LineParser p{path, line, map, errors};
    if (auto c = p.parse(w)) s.commands.push_back(*c);
  }
  if (errors.size() != errors_before) return std::nullopt;
  return s;
}

bool holds(const Condition& c, const Value& actual) {
  if (c.op == Op::Bits) return actual.raw == c.value.raw;
  const double a = numeric(actual);
  const double b = numeric(c.value);
  if (c.var->type == VarType::Real && std::isnan(b)) return (c.op == Op::Eq) == std::isnan(a);
  if (c.tolerance && (c.op == Op::Eq || c.op == Op::Ne)) {
    const bool near = std::fabs(a - b) <= *c.tolerance;
    return c.op == Op::Eq ? near : !near;
  }
  switch (c.op) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Le: return a <= b;
    case Op::Gt: return a > b;
    case Op::Ge: return a >= b;
    case Op::Bits: break;
  }
  return false;
}

}  // namespace qvsim
