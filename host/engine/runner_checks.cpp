// The runner's checks: expect, expect errors, wait and hold, and how a
// check's outcome says what was seen.
#include <cstdio>

#include "runner.h"

namespace qvsim {

namespace {

// The last change of each variable of a condition during a wait: what a
// failed wait tells besides the values at its end.
class LastChanges {
 public:
  // The values read here are the baseline for look(), so this must be built before the wait's
  // first cycle. A time of -1 marks a variable that has not changed.
  LastChanges(const LoadedModule& module, std::vector<const Variable*> vars)
      : module_(module), vars_(std::move(vars)), changed_at_(vars_.size(), -1), change_(vars_.size()) {
    for (const Variable* v : vars_) before_.push_back(module_.read(*v));
  }

  // After a cycle: notes each variable that changed in it.
  void look() {
    for (size_t i = 0; i < vars_.size(); ++i) {
      const Value now = module_.read(*vars_[i]);
      // Raw bits are compared, so a REAL going from 0.0 to -0.0 counts as a change. A later change
      // replaces an earlier one.
      if (now.raw != before_[i].raw) {
        changed_at_[i] = module_.time_ns();
        change_[i] = format_value(before_[i]) + " to " + format_value(now);
        before_[i] = now;
      }
    }
  }

  // "; NAME last changed at t = ..., from A to B" for each variable.
  std::string history() const {
    std::string out;
    for (size_t i = 0; i < vars_.size(); ++i) {
      out += "; " + vars_[i]->name;
      out += changed_at_[i] < 0 ? " did not change during the wait"
                                : " last changed at t = " + format_seconds(changed_at_[i]) + ", from " + change_[i];
    }
    return out;
  }

 private:
  const LoadedModule& module_;
  std::vector<const Variable*> vars_;
  std::vector<Value> before_;
  std::vector<int64_t> changed_at_;
  std::vector<std::string> change_;
};

}  // namespace

void Runner::expect(const Command& c, ScenarioResult& r) {
  const Reader reader = [this](const Variable& v) { return read(v); };
  ++r.expectations;
  const bool ok = holds(c.condition, reader);
  report(c, ok, ok ? "" : "expected " + c.condition.text + ", actual " + actual(c.condition), r);
}

void Runner::expect_errors(const Command& c, ScenarioResult& r) {
  ++r.expectations;
  // Taking the count also resets it, whether or not the check passes: after 3 reports, a second
  // check straight away sees 0.
  const uint32_t n = errors_.take_since_check(c.error_number);
  const bool ok = compare<uint32_t>(c.op, n, c.count);
  const std::string which = c.error_number ? "error " + std::to_string(*c.error_number) + " reports"
                                           : "error reports";
  // Skips the first seven characters of the command's text, the length of "expect ".
  report(c, ok, ok ? "" : "expected " + c.text.substr(7) + ", actual " + std::to_string(n) + " " + which +
                              " since the last check", r);
}

// The condition is judged after each cycle and not before the first, so one that already holds
// still takes a cycle to be met.
void Runner::wait(const Command& c, ScenarioResult& r) {
  ++r.expectations;
  const int64_t start = module_.time_ns();
  uint64_t n = 0, earliest = 0;
  // A negative from_ns means that the wait has no earliest time.
  if (!cycles_for(c, c.duration_ns, n, r) || (c.from_ns >= 0 && !cycles_for(c, c.from_ns, earliest, r))) return;
  const Reader reader = [this](const Variable& v) { return read(v); };
  LastChanges changes(module_, c.condition.variables());
  bool met = false;
  uint64_t k = 0;
  while (k < n && cycle()) {
    ++k;
    changes.look();
    if (holds(c.condition, reader)) {
      met = true;
      break;
    }
  }
  // A wait cut short by a halt, an interrupt or the end of time has no verdict, so nothing is
  // reported. If the condition was met first, the result still counts.
  if (stopped() && !met) return;
  const std::string after = " (" + std::to_string(k) + (k == 1 ? " cycle" : " cycles") + " after " +
                            format_seconds(start) + ")";
  // The loop ends at the first cycle where the condition holds, so being true too early fails even
  // if it would still hold later. With a window from 300 ms at a 100 ms period, earliest is 3: met
  // after 2 cycles fails, after 3 passes.
  if (met && k < earliest) {
    report(c, false, c.condition.text + " was already true at t = " + format_seconds(module_.time_ns()) + after +
                         ", before the window from " + format_duration(c.from_ns) + " on",
           r);
    return;
  }
  if (met) {
    report(c, true, c.condition.text + " met at t = " + format_seconds(module_.time_ns()) + after, r);
    return;
  }
  report(c, false, c.condition.text + " did not become true " + (c.from_ns >= 0 ? "by " : "within ") +
                       format_duration(c.duration_ns) + ", actual " + actual(c.condition) + changes.history(),
         r);
}

void Runner::hold(const Command& c, ScenarioResult& r) {
  ++r.expectations;
  const int64_t start = module_.time_ns();
  uint64_t n = 0;
  if (!cycles_for(c, c.duration_ns, n, r)) return;
  const Reader reader = [this](const Variable& v) { return read(v); };
  bool failed = false;
  for (uint64_t k = 0; k < n && cycle(); ++k) {
    // Only the first false cycle is reported, but the remaining cycles still run, so the next
    // command starts at the same time as after a hold that passes.
    if (failed || holds(c.condition, reader)) continue;
    failed = true;
    // The last good moment is one period back: started at t = 0 with a 100 ms period and false at
    // 300 ms, the condition held for 200 ms.
    report(c, false, c.condition.text + " held for " + format_seconds(module_.time_ns() - module_.period_ns() - start) +
                         ", then was false at t = " + format_seconds(module_.time_ns()) + ", actual " +
                         actual(c.condition),
           r);
  }
  // A hold that was stopped early without failing is not reported as passed.
  if (!failed && !stopped()) report(c, true, "", r);
}

// Counts the failure only; the caller has already counted the expectation.
void Runner::report(const Command& c, bool passed, const std::string& message, ScenarioResult& r) {
  if (!passed) ++r.failures;
  CheckEvent e{where_, &c, c.text, passed, message};
  e.where.line = c.line;
  dispatcher_.each([&](Listener& l) { l.on_check(e); });
}

std::string Runner::show(const Variable& v) const {
  const Value value = read(v);
  std::string text = format_value(value);
  if (v.type == VarType::Byte && map_.local_name(v) == "STATUS") {
    const BlockInstance* b = map_.block_of(v);
    // Set bits are spelled out when the block's record has meanings for them: 0x05 with meanings
    // for 0x01 and 0x04 lists both, separated by a semicolon. Set bits without a meaning appear
    // only in the plain value.
    if (const auto* bits = b ? map_.status_bits(b->record) : nullptr) {
      std::string decoded;
      for (const StatusBit& bit : *bits)
        if (value.raw & bit.bit) {
          char head[16];
          std::snprintf(head, sizeof head, "16#%02X ", bit.bit & 0xFFu);
          decoded += (decoded.empty() ? "" : "; ") + std::string(head) + bit.meaning;
        }
      if (!decoded.empty()) text += " (" + decoded + ")";
    }
  }
  return text;
}

std::string Runner::actual(const Condition& c) const {
  std::string out;
  for (const Variable* v : c.variables()) {
    out += (out.empty() ? "" : ", ") + v->name + " = " + show(*v);
    bool bits = false;
    for (const auto& all : c.any)
      for (const Comparison& cmp : all) bits |= cmp.op == Op::Bits && cmp.var == v;
    // Variables tested by a bit comparison are also shown in hex, padded to two digits per unit of
    // size: 10 in a variable of size 2 reads 0x000A.
    if (bits) {
      char text[32];
      std::snprintf(text, sizeof text, " = 0x%0*llX", static_cast<int>(2 * v->size),
                    static_cast<unsigned long long>(read(*v).raw));
      out += text;
    }
  }
  return out;
}

}  // namespace qvsim
