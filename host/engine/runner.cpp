// The runner's scenario loop: the start and end of a scenario, its
// commands that change the module and its inputs, and the cycles they run.
#include "runner.h"

#include <thread>

#include "ramp_step.h"

namespace qvsim {

Runner::Runner(LoadedModule& module, const VariableMap& map, Dispatcher& dispatcher, const RunnerOptions& options)
    : module_(module), map_(map), dispatcher_(dispatcher), options_(options), forcing_(module, map), errors_(map) {
  // Subscribed as listeners, forces can act inside a cycle and errors are counted as they are
  // reported.
  dispatcher_.subscribe(&forcing_);
  dispatcher_.subscribe(&errors_);
}

ScenarioResult Runner::run(const Scenario& s) {
  ScenarioResult r;
  r.path = s.path;
  begin(s, r);
  for (const Command& c : s.commands) {
    if (stopped()) break;
    where_.line = c.line;
    dispatcher_.each([&](Listener& l) { l.on_command(where_, c); });
    // Checked again because a listener may halt the scenario in on_command, or an interrupt may
    // arrive, before the command runs.
    if (stopped()) break;
    execute(c, r);
  }
  end(s, r);
  return r;
}

// A fresh start: nothing forced, ramped or played, t = 0 (or the saved
// state the options name) and the module initialised.
void Runner::begin(const Scenario& s, ScenarioResult& r) {
  forcing_.release_all();
  ramps_.clear();
  playing_.clear();
  halted_ = time_exhausted_ = false;
  halt_note_.clear();
  snapshots_.clear();
  module_.set_period_ns(options_.period_ns);
  module_.reset_time(options_.clock_start);
  where_ = Where{&s, 0, 0, 0};
  // Listeners are reset before the module is initialised, so error reports made during
  // initialisation count towards this scenario.
  dispatcher_.each([&](Listener& l) { l.on_scenario_start(s); });
  module_.initialise(0);
  // Applied after initialise, which would otherwise overwrite the loaded values.
  if (options_.start_state) {
    std::string why;
    if (!apply(*options_.start_state, why)) {
      ++r.failures;
      r.note = "the saved state cannot be loaded: " + why;
      halted_ = true;  // nothing of the scenario runs
    }
  }
  // Moved back by the time already simulated: a state saved at t = 5 s runs its next cycle one
  // period from now in real time, not five seconds later.
  wall_start_ = std::chrono::steady_clock::now() - std::chrono::nanoseconds(module_.time_ns());
}

// One command, by its kind.
void Runner::execute(const Command& c, ScenarioResult& r) {
  switch (c.kind) {
    case Command::Set: set(c, r); break;
    case Command::Force: force(c, r); break;
    case Command::Release: release(c); break;
    case Command::ReleaseAll: release_all(); break;
    case Command::Ramp: ramp(c, r); break;
    case Command::Play: play(c); break;
    case Command::Run: run_cycles(c, r); break;
    case Command::Expect: expect(c, r); break;
    case Command::ExpectErrors: expect_errors(c, r); break;
    case Command::Wait: wait(c, r); break;
    case Command::Hold: hold(c, r); break;
    case Command::Init: init(c); break;
    case Command::Period: period(c); break;
    case Command::ClockStart: clock_start(c); break;
    case Command::Snapshot: snapshot(c); break;
    case Command::Restore: restore(c); break;
    case Command::Echo: echo(c); break;
  }
}

// The common end: the result's totals, its note and its outcome.
void Runner::end(const Scenario& s, ScenarioResult& r) {
  r.cycles = module_.cycles();
  r.time_ns = module_.time_ns();
  r.errors = errors_.total();
  // A halt note only fills an empty note, so a failed load keeps its reason. Time running out
  // replaces either, and an interrupt replaces all of them.
  if (r.note.empty()) r.note = halt_note_;
  if (time_exhausted_) ++r.failures, r.note = "stopped: simulated time out of range";
  if (interrupted()) r.note = "interrupted at " + s.path + ":" + std::to_string(where_.line);
  // The first case that applies wins: a scenario halted at a breakpoint after a failed check is
  // Failed, not Halted.
  r.outcome = interrupted() ? Outcome::Interrupted
              : r.failures ? Outcome::Failed
              : halted_  ? Outcome::Halted
              : r.expectations == 0 ? Outcome::NothingChecked
                                    : Outcome::Passed;
  if (!r.errors.empty()) r.note += (r.note.empty() ? "" : "; ") + ("error reports: " + errors_.summary());
  dispatcher_.each([&](Listener& l) { l.on_scenario_end(r); });
}

void Runner::set(const Command& c, ScenarioResult& r) {
  if (ramping(c.var)) write_conflict(c, r);
  else module_.write(*c.var, c.value.raw);
}

void Runner::force(const Command& c, ScenarioResult& r) {
  if (ramping(c.var)) write_conflict(c, r);
  else forcing_.force(*c.var, c.value);
}

void Runner::release(const Command& c) { forcing_.release(*c.var); }

void Runner::release_all() { forcing_.release_all(); }

// The start value is written at once, but step_ramps moves on before the next cycle runs. From 0
// to 30 over 300 ms at a 100 ms period, the next three cycles see 10, 20 and 30.
void Runner::ramp(const Command& c, ScenarioResult& r) {
  uint64_t steps = 0;
  if (ramping(c.var)) write_conflict(c, r);
  else if (cycles_for(c, c.duration_ns, steps, r)) {
    module_.write(*c.var, c.value.raw);
    ramps_.push_back({c.var, c.value, c.to, steps, 0});
  }
}

// Columns are switched off one by one: if a table plays X and Y and a later one plays Y, the first
// goes on playing X.
void Runner::play(const Command& c) {
  // A name played again is the later table's from now on.
  for (Playing& p : playing_)
    for (size_t k = 0; k < p.table->columns.size(); ++k)
      for (const Variable* v : c.table->columns) p.plays[k] = p.plays[k] && p.table->columns[k] != v;
  playing_.push_back({c.table, module_.time_ns(), 0, std::vector<bool>(c.table->columns.size(), true)});
  // Rows due at time 0 are written now, so a check made before the next cycle already sees them.
  apply_inputs(true);
}

void Runner::run_cycles(const Command& c, ScenarioResult& r) {
  uint64_t n = c.cycles;
  // A cycle count takes precedence; the duration is used when the count is 0.
  if (!n && !cycles_for(c, c.duration_ns, n, r)) return;
  for (uint64_t i = 0; i < n && cycle(); ++i) {
  }
}

void Runner::init(const Command& c) {
  module_.initialise(c.reason);
  if (c.reason == 1)
    dispatcher_.each([&](Listener& l) {
      l.on_note(where_, std::string(c.warm_alias ? "init warm is init reason 1" : "init reason 1") +
                            ": the runtime initialises everything, as for reason 0 (host values and timers too)");
    });
}

void Runner::period(const Command& c) { module_.set_period_ns(c.duration_ns); }

// Before any cycle: checked when read.
void Runner::clock_start(const Command& c) { module_.reset_time(c.ticks); }

void Runner::echo(const Command& c) {
  dispatcher_.each([&](Listener& l) { l.on_echo(where_, c.text); });
}

// Before a cycle, rows are judged by the time at which that cycle will end. At a 100 ms period, a
// row at 250 ms in a table played at t = 0 is first written before the third cycle, which ends at
// 300 ms.
void Runner::apply_inputs(bool at_start) {
  // A played table: the last row whose time has come holds before every
  // cycle, so that neither an init nor a restore loses it.
  const int64_t period = at_start ? 0 : module_.period_ns();
  int64_t now = 0;
  // The sum is capped here so the rows can still be compared; cycle() meets the same overflow next
  // and stops the scenario.
  if (__builtin_add_overflow(module_.time_ns(), period, &now)) now = INT64_MAX;
  for (Playing& p : playing_) {
    const int64_t since = now - p.start_ns;  // both from 0 up, now the later
    while (p.next < p.table->rows.size() && p.table->rows[p.next].time_ns <= since) ++p.next;
    // Until its first row is due, a table leaves its variables alone.
    if (p.next == 0) continue;
    const auto& row = p.table->rows[p.next - 1];
    for (size_t k = 0; k < p.table->columns.size(); ++k)
      if (p.plays[k]) module_.write(*p.table->columns[k], row.values[k]);
  }
}

// At a 100 ms period, 1 s gives 10 cycles, while 250 ms leaves a remainder of 50 ms and fails.
// Callers must not use n after false.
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

// Only marks the stop and tells the listeners; end() adds the failure and the note.
void Runner::time_out_of_range() {
  time_exhausted_ = true;
  dispatcher_.each([&](Listener& l) {
    l.on_note(where_, "simulated time or the runtime clock would pass its largest value; the scenario stops here");
  });
}

void Runner::step_ramps() {
  for (Ramp& ramp : ramps_) {
    if (ramp.done >= ramp.cycles) continue;
    const uint64_t k = ++ramp.done;
    // The last step lands exactly on the end value.
    module_.write(*ramp.var, k == ramp.cycles ? ramp.to.raw : ramp_step(ramp.from, ramp.to, k, ramp.cycles));
  }
  // Finished ramps are removed before the cycle runs, so the variable may be set, forced or ramped
  // again by the next command.
  std::erase_if(ramps_, [](const Ramp& r) { return r.done >= r.cycles; });
}

// Runs one cycle. The order of the writes sets their priority: a played value replaces a ramp's,
// and a force applied before the cycle replaces both.
bool Runner::cycle() {
  if (stopped()) return false;
  step_ramps();
  apply_inputs(false);
  forcing_.apply_before_cycle();
  const uint64_t n = module_.cycles() + 1;
  // A copy, because where_ must go on naming the last completed cycle until this one has run. The
  // overflow check comes before on_cycle_start, so a cycle that cannot run is not announced.
  Where next = where_;
  next.cycle = n;
  if (__builtin_add_overflow(module_.time_ns(), module_.period_ns(), &next.time_ns)) {
    time_out_of_range();
    return false;
  }
  dispatcher_.each([&](Listener& l) { l.on_cycle_start(next); });
  if (options_.real_time) std::this_thread::sleep_until(wall_start_ + std::chrono::nanoseconds(next.time_ns));
  // The gate is open only for cycles in which a listener wants reports, and is closed straight
  // after, so work between cycles runs with it shut.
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
  // A listener may have halted during this cycle. An interrupt is noticed at the start of the next
  // one instead.
  return !halted_;
}

bool Runner::ramping(const Variable* v) const {
  for (const Ramp& ramp : ramps_)
    if (ramp.var == v) return true;
  return false;
}

// Counts as a failed expectation and leaves the variable unwritten, but does not stop the
// scenario.
void Runner::write_conflict(const Command& c, ScenarioResult& r) {
  ++r.expectations;
  report(c, false, c.var->name + " is still ramping; this write would be overwritten by the ramp's next step", r);
}

}  // namespace qvsim
