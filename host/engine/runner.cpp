#include "runner.h"

#include <cmath>
#include <thread>

namespace qvsim {

Runner::Runner(LoadedModule& module, const VariableMap& map, Dispatcher& dispatcher, const RunnerOptions& options)
    : module_(module), map_(map), dispatcher_(dispatcher), options_(options), forcing_(module, map), errors_(map) {
  dispatcher_.subscribe(&forcing_);
  dispatcher_.subscribe(&errors_);
}

std::string Runner::show(const Variable& v) const {
  const Value value = read(v);
  std::string text = format_value(value);
  if (v.type == VarType::Byte && map_.local_name(v) == "STATUS") {
    const BlockInstance* b = map_.block_of(v);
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
    if (bits) {
      char text[32];
      std::snprintf(text, sizeof text, " = 0x%0*llX", static_cast<int>(2 * v->size),
                    static_cast<unsigned long long>(read(*v).raw));
      out += text;
    }
  }
  return out;
}

void Runner::report(const Command& c, bool passed, const std::string& message, ScenarioResult& r) {
  if (!passed) ++r.failures;
  CheckEvent e{where_, &c, c.text, passed, message};
  e.where.line = c.line;
  dispatcher_.each([&](Listener& l) { l.on_check(e); });
}

void Runner::apply_inputs(bool at_start) {
  // A played table: the last row whose time has come holds before every
  // cycle, so that neither an init nor a restore loses it.
  const int64_t period = at_start ? 0 : module_.period_ns();
  int64_t now = 0;
  if (__builtin_add_overflow(module_.time_ns(), period, &now)) now = INT64_MAX;
  for (Playing& p : playing_) {
    const int64_t since = now - p.start_ns;  // both from 0 up, now the later
    while (p.next < p.table->rows.size() && p.table->rows[p.next].time_ns <= since) ++p.next;
    if (p.next == 0) continue;
    const auto& row = p.table->rows[p.next - 1];
    for (size_t k = 0; k < p.table->columns.size(); ++k)
      if (p.plays[k]) module_.write(*p.table->columns[k], row.values[k]);
  }
}

bool Runner::cycles_for(const Command& c, int64_t ns, uint64_t& n, ScenarioResult& r) {
  const int64_t period = module_.period_ns();
  n = static_cast<uint64_t>(ns / period);
  if (ns % period == 0) return true;
  // The reader checks every duration against the period its line will
  // have; a scenario that was checked at another period stops here rather
  // than run fewer cycles than it says.
  ++r.expectations;
  report(c, false, format_duration(ns) + " is not a whole number of cycles at the period in force (" +
                       format_duration(period) + "); the scenario stops",
         r);
  halted_ = true;
  return false;
}

void Runner::time_out_of_range() {
  time_exhausted_ = true;
  dispatcher_.each([&](Listener& l) {
    l.on_note(where_, "simulated time or the runtime clock would pass its largest value; the scenario stops here");
  });
}

namespace {

// A value of an integer type (TIME in ticks) as a signed number.
int64_t signed_value(const Value& v) {
  switch (v.type) {
    case VarType::Int: return static_cast<int16_t>(v.raw);
    case VarType::Dint: return static_cast<int32_t>(v.raw);
    case VarType::Time: return static_cast<int64_t>(v.raw);
    default: return static_cast<int64_t>(v.raw);
  }
}

// Step k of n from a to b in the variable's type: a whole number exactly,
// rounded half away from zero; a REAL as the nearest float.
uint64_t ramp_step(const Value& a, const Value& b, uint64_t k, uint64_t n) {
  if (a.type == VarType::Real) {
    const double x = numeric(a), y = numeric(b);
    return std::bit_cast<uint32_t>(static_cast<float>(x + (y - x) * static_cast<double>(k) / static_cast<double>(n)));
  }
  const int64_t from = signed_value(a), to = signed_value(b);
  // n is below 2^63 / 1 ms: a step is a cycle of at least 1 ms.
  const auto steps = static_cast<int64_t>(n), step = static_cast<int64_t>(k);
  int64_t d = 0, span = 0, value = 0;
  if (!__builtin_sub_overflow(to, from, &d) && d != INT64_MIN && !__builtin_mul_overflow(d < 0 ? -d : d, 2 * steps, &span)) {
    // from + d*k/n is whole + r/n, r of the sign of d; it rounds to the
    // nearest whole number, a half away from zero.
    const int64_t num = d * step, whole = from + num / steps, r = num % steps, twice = 2 * (r < 0 ? -r : r);
    value = whole;
    if (twice > steps || (twice == steps && (r > 0 ? whole >= 0 : whole <= 0))) value += r > 0 ? 1 : -1;
  } else {
    // Only a TIME ramp over most of its range: long double carries 64 bits.
    const long double x = static_cast<long double>(from) +
                          (static_cast<long double>(to) - from) * static_cast<long double>(k) / static_cast<long double>(n);
    value = static_cast<int64_t>(std::llroundl(x));
  }
  const uint64_t mask = a.type == VarType::Time                             ? ~0ull
                        : a.type == VarType::Dint                           ? 0xFFFFFFFFull
                        : a.type == VarType::Int || a.type == VarType::Uint ? 0xFFFFull
                                                                            : 0xFFull;
  return static_cast<uint64_t>(value) & mask;
}

}  // namespace

void Runner::step_ramps() {
  for (Ramp& ramp : ramps_) {
    if (ramp.done >= ramp.cycles) continue;
    const uint64_t k = ++ramp.done;
    // The last step lands exactly on the end value.
    module_.write(*ramp.var, k == ramp.cycles ? ramp.to.raw : ramp_step(ramp.from, ramp.to, k, ramp.cycles));
  }
  std::erase_if(ramps_, [](const Ramp& r) { return r.done >= r.cycles; });
}

bool Runner::cycle() {
  if (stopped()) return false;
  step_ramps();
  apply_inputs(false);
  forcing_.apply_before_cycle();
  const uint64_t n = module_.cycles() + 1;
  Where next = where_;
  next.cycle = n;
  if (__builtin_add_overflow(module_.time_ns(), module_.period_ns(), &next.time_ns)) {
    time_out_of_range();
    return false;
  }
  dispatcher_.each([&](Listener& l) { l.on_cycle_start(next); });
  if (options_.real_time) std::this_thread::sleep_until(wall_start_ + std::chrono::nanoseconds(next.time_ns));
  const bool gate = dispatcher_.wants_reports(n);
  module_.set_gate(gate);
  const bool ran = module_.cycle();
  module_.set_gate(false);
  dispatcher_.clear_stack();
  if (!ran) {
    time_out_of_range();
    return false;
  }
  where_.cycle = module_.cycles();
  where_.time_ns = module_.time_ns();
  where_.gate_open = gate;
  dispatcher_.each([&](Listener& l) { l.on_cycle_end(where_); });
  where_.gate_open = false;
  return !halted_;
}

bool Runner::check(const Command& c, ScenarioResult& r) {
  const Reader reader = [this](const Variable& v) { return read(v); };
  ++r.expectations;
  const bool ok = holds(c.condition, reader);
  report(c, ok, ok ? "" : "expected " + c.condition.text + ", actual " + actual(c.condition), r);
  return ok;
}

void Runner::write_conflict(const Command& c, ScenarioResult& r) {
  ++r.expectations;
  report(c, false, c.var->name + " is still ramping; this write would be overwritten by the ramp's next step", r);
}

SimState Runner::capture_all() const {
  SimState st;
  st.data = module_.read_all();
  st.clock_start = module_.clock_start();
  st.elapsed_ns = module_.time_ns();
  st.period_ns = module_.period_ns();
  st.cycles = module_.cycles();
  for (const auto& [var, value] : forcing_.list()) st.forces.push_back({var->name, value.raw});
  for (const Ramp& r : ramps_) st.ramps.push_back({r.var->name, r.from.raw, r.to.raw, r.cycles, r.done});
  st.errors_total = errors_.total();
  st.errors_since_check = errors_.since_check();
  return st;
}

std::optional<SimState> Runner::capture(std::string& why) const {
  if (!playing_.empty()) {
    why = "a table is being played; a saved state does not hold it";
    return std::nullopt;
  }
  return capture_all();
}

bool Runner::apply(const SimState& st, std::string& why) {
  // Everything is checked before anything is changed.
  std::vector<std::pair<const Variable*, Value>> forces;
  for (const auto& f : st.forces) {
    const Variable* v = map_.find(f.name);
    std::string no;
    if (!v || !force_point(map_, *v, no)) {
      why = "the state forces " + f.name + ", which this map cannot force";
      return false;
    }
    forces.push_back({v, Value{v->type, f.raw}});
  }
  std::vector<Ramp> ramps;
  for (const auto& r : st.ramps) {
    const Variable* v = map_.find(r.name);
    if (!v || v->role != Role::Host) {
      why = "the state ramps " + r.name + ", which is no host variable";
      return false;
    }
    ramps.push_back({v, Value{v->type, r.from}, Value{v->type, r.to}, r.cycles, r.done});
  }
  if (st.data.size() != module_.entry()->instanceSize || st.period_ns < 1'000'000) {
    why = "the state does not fit this module";
    return false;
  }
  if (!module_.restore_time(st.clock_start, st.elapsed_ns, st.cycles, st.period_ns)) {
    why = "the state's clock does not fit a TIME";
    return false;
  }
  module_.write_all(st.data);
  forcing_.release_all();
  for (const auto& [v, value] : forces) forcing_.force(*v, value);
  module_.write_all(st.data);  // forcing writes at once; the image is the state's
  ramps_ = std::move(ramps);
  errors_.restore(st.errors_total, st.errors_since_check);
  where_.cycle = st.cycles;
  where_.time_ns = st.elapsed_ns;
  return true;
}

ScenarioResult Runner::run(const Scenario& s) {
  ScenarioResult r;
  r.path = s.path;
  forcing_.release_all();
  ramps_.clear();
  playing_.clear();
  halted_ = time_exhausted_ = false;
  halt_note_.clear();
  snapshots_.clear();
  module_.set_period_ns(options_.period_ns);
  module_.reset_time(options_.clock_start);
  where_ = Where{&s, 0, 0, 0};
  dispatcher_.each([&](Listener& l) { l.on_scenario_start(s); });
  module_.initialise(0);
  if (options_.start_state) {
    std::string why;
    if (!apply(*options_.start_state, why)) {
      ++r.failures;
      r.note = "the saved state cannot be loaded: " + why;
      halted_ = true;  // nothing of the scenario runs
    }
  }
  wall_start_ = std::chrono::steady_clock::now() - std::chrono::nanoseconds(module_.time_ns());
  const Reader reader = [this](const Variable& v) { return read(v); };
  auto ramping = [&](const Variable* v) {
    for (const Ramp& ramp : ramps_)
      if (ramp.var == v) return true;
    return false;
  };

  for (const Command& c : s.commands) {
    if (stopped()) break;
    where_.line = c.line;
    dispatcher_.each([&](Listener& l) { l.on_command(where_, c); });
    if (stopped()) break;
    switch (c.kind) {
      case Command::Set:
        if (ramping(c.var)) write_conflict(c, r);
        else module_.write(*c.var, c.value.raw);
        break;
      case Command::Force:
        if (ramping(c.var)) write_conflict(c, r);
        else forcing_.force(*c.var, c.value);
        break;
      case Command::Release: forcing_.release(*c.var); break;
      case Command::ReleaseAll: forcing_.release_all(); break;
      case Command::Ramp: {
        uint64_t steps = 0;
        if (ramping(c.var)) write_conflict(c, r);
        else if (cycles_for(c, c.duration_ns, steps, r)) {
          module_.write(*c.var, c.value.raw);
          ramps_.push_back({c.var, c.value, c.to, steps, 0});
        }
        break;
      }
      case Command::Play:
        // A name played again is the later table's from now on.
        for (Playing& p : playing_)
          for (size_t k = 0; k < p.table->columns.size(); ++k)
            for (const Variable* v : c.table->columns) p.plays[k] = p.plays[k] && p.table->columns[k] != v;
        playing_.push_back({c.table, module_.time_ns(), 0, std::vector<bool>(c.table->columns.size(), true)});
        apply_inputs(true);
        break;
      case Command::Run: {
        uint64_t n = c.cycles;
        if (!n && !cycles_for(c, c.duration_ns, n, r)) break;
        for (uint64_t i = 0; i < n && cycle(); ++i) {
        }
        break;
      }
      case Command::Expect: check(c, r); break;
      case Command::ExpectErrors: {
        ++r.expectations;
        const uint32_t n = errors_.take_since_check(c.error_number);
        const bool ok = compare<uint32_t>(c.op, n, c.count);
        const std::string which = c.error_number ? "error " + std::to_string(*c.error_number) + " reports"
                                                 : "error reports";
        report(c, ok, ok ? "" : "expected " + c.text.substr(7) + ", actual " + std::to_string(n) + " " + which +
                                    " since the last check", r);
        break;
      }
      case Command::Wait: {
        ++r.expectations;
        const int64_t start = module_.time_ns();
        uint64_t n = 0, earliest = 0;
        if (!cycles_for(c, c.duration_ns, n, r) || (c.from_ns >= 0 && !cycles_for(c, c.from_ns, earliest, r))) break;
        // The last change of each variable of the condition, for a failure.
        const auto vars = c.condition.variables();
        std::vector<Value> before;
        std::vector<int64_t> changed_at(vars.size(), -1);
        std::vector<std::string> change(vars.size());
        for (const Variable* v : vars) before.push_back(read(*v));
        bool met = false;
        uint64_t k = 0;
        while (k < n && cycle()) {
          ++k;
          for (size_t i = 0; i < vars.size(); ++i) {
            const Value now = read(*vars[i]);
            if (now.raw != before[i].raw) {
              changed_at[i] = module_.time_ns();
              change[i] = format_value(before[i]) + " to " + format_value(now);
              before[i] = now;
            }
          }
          if (holds(c.condition, reader)) {
            met = true;
            break;
          }
        }
        if (stopped() && !met) break;
        const std::string after = " (" + std::to_string(k) + (k == 1 ? " cycle" : " cycles") + " after " +
                                  format_seconds(start) + ")";
        if (met && k < earliest) {
          report(c, false, c.condition.text + " was already true at t = " + format_seconds(module_.time_ns()) + after +
                               ", before the window from " + format_duration(c.from_ns) + " on",
                 r);
          break;
        }
        if (met) {
          report(c, true, c.condition.text + " met at t = " + format_seconds(module_.time_ns()) + after, r);
          break;
        }
        std::string history;
        for (size_t i = 0; i < vars.size(); ++i) {
          history += "; " + vars[i]->name;
          history += changed_at[i] < 0 ? " did not change during the wait"
                                       : " last changed at t = " + format_seconds(changed_at[i]) + ", from " + change[i];
        }
        report(c, false, c.condition.text + " did not become true " +
                             (c.from_ns >= 0 ? "by " : "within ") + format_duration(c.duration_ns) + ", actual " +
                             actual(c.condition) + history,
               r);
        break;
      }
      case Command::Hold: {
        ++r.expectations;
        const int64_t start = module_.time_ns();
        uint64_t n = 0;
        if (!cycles_for(c, c.duration_ns, n, r)) break;
        bool failed = false;
        for (uint64_t k = 0; k < n && cycle(); ++k) {
          if (failed || holds(c.condition, reader)) continue;
          failed = true;
          report(c, false, c.condition.text + " held for " + format_seconds(module_.time_ns() - module_.period_ns() - start) +
                               ", then was false at t = " + format_seconds(module_.time_ns()) + ", actual " +
                               actual(c.condition),
                 r);
        }
        if (!failed && !stopped()) report(c, true, "", r);
        break;
      }
      case Command::Init:
        module_.initialise(c.reason);
        if (c.reason == 1)
          dispatcher_.each([&](Listener& l) {
            l.on_note(where_, std::string(c.warm_alias ? "init warm is init reason 1" : "init reason 1") +
                                  ": the runtime initialises everything, as for reason 0 (host values and timers too)");
          });
        break;
      case Command::Period: module_.set_period_ns(c.duration_ns); break;
      case Command::ClockStart: module_.reset_time(c.ticks); break;  // before any cycle: checked when read
      case Command::Snapshot: snapshots_[c.name] = {capture_all(), playing_}; break;
      case Command::Restore: {
        const Snapshot& snap = snapshots_.at(c.name);  // checked when read: taken before this line
        std::string why;
        apply(snap.state, why);
        playing_ = snap.playing;
        dispatcher_.each([&](Listener& l) { l.on_restore(where_); });
        dispatcher_.each([&](Listener& l) {
          l.on_note(where_, "restored snapshot " + c.name + ": simulated time is " + format_seconds(module_.time_ns()) +
                                " again, a new trace segment begins");
        });
        break;
      }
      case Command::Echo: dispatcher_.each([&](Listener& l) { l.on_echo(where_, c.text); }); break;
    }
  }
  r.cycles = module_.cycles();
  r.time_ns = module_.time_ns();
  r.errors = errors_.total();
  if (r.note.empty()) r.note = halt_note_;
  if (time_exhausted_) ++r.failures, r.note = "stopped: simulated time out of range";
  if (interrupted()) r.note = "interrupted at " + s.path + ":" + std::to_string(where_.line);
  r.outcome = interrupted() ? Outcome::Interrupted
              : r.failures ? Outcome::Failed
              : halted_  ? Outcome::Halted
              : r.expectations == 0 ? Outcome::NothingChecked
                                    : Outcome::Passed;
  if (!r.errors.empty()) r.note += (r.note.empty() ? "" : "; ") + ("error reports: " + errors_.summary());
  dispatcher_.each([&](Listener& l) { l.on_scenario_end(r); });
  return r;
}

}  // namespace qvsim
