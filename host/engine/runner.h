// Runs scenarios on the loaded module: executes their commands on virtual
// time, applies forces and played inputs, judges expectations, and tells
// every listener what happens through the dispatcher.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "dispatcher.h"
#include "error_log.h"
#include "forcing.h"
#include "loaded_module.h"
#include "scenario.h"
#include "state.h"

namespace qvsim {

struct RunnerOptions {
  int64_t period_ns = 100'000'000;
  int64_t clock_start = 0;  // the runtime clock at t = 0, in ticks
  bool real_time = false;
  // Set from a signal handler: the scenario stops after the current cycle
  // and is reported as interrupted.
  const volatile int* interrupt = nullptr;
  // A saved state the scenario starts from instead of t = 0 (--load-state).
  const SimState* start_state = nullptr;
};

class Runner {
 public:
  Runner(LoadedModule& module, const VariableMap& map, Dispatcher& dispatcher, const RunnerOptions& options);
  ScenarioResult run(const Scenario& s);
  // Ends the scenario after the current cycle: a breakpoint halted it.
  void halt(const std::string& where) {
    halted_ = true;
    halt_note_ = where;
  }
  const Where& where() const { return where_; }
  // The whole state as it stands (after a run: at its end). A played table
  // is not part of it: with one under way, nullopt and the reason.
  std::optional<SimState> capture(std::string& why) const;

  // A simulation kept between calls, one command at a time (qvsim session;
  // runner_steps.cpp): start as a scenario starts (from a saved state when
  // one is given), then step each command as run() would.
  void start(const Scenario& s, ScenarioResult& r, const SimState* from = nullptr);
  void step(const Command& c, ScenarioResult& r);
  bool has_stopped() const { return stopped(); }
  const ErrorLog& errors() const { return errors_; }

 private:
  struct Ramp {
    const Variable* var;
    Value from, to;
    uint64_t cycles, done;
  };
  struct Playing {
    std::shared_ptr<const InputTable> table;
    int64_t start_ns;
    size_t next;              // the rows before it have been reached; the last of them holds
    std::vector<bool> plays;  // per column: false once a later table plays the name
  };

  // The scenario loop (runner.cpp): its start, one command and its end.
  void begin(const Scenario& s, ScenarioResult& r);
  void execute(const Command& c, ScenarioResult& r);
  void end(const Scenario& s, ScenarioResult& r);

  // One handler per command kind: the checks among them are in
  // runner_checks.cpp, snapshot and restore in runner_state.cpp.
  void set(const Command& c, ScenarioResult& r);
  void force(const Command& c, ScenarioResult& r);
  void release(const Command& c);
  void release_all();
  void ramp(const Command& c, ScenarioResult& r);
  void play(const Command& c);
  void run_cycles(const Command& c, ScenarioResult& r);
  void init(const Command& c);
  void period(const Command& c);
  void clock_start(const Command& c);
  void echo(const Command& c);
  void expect(const Command& c, ScenarioResult& r);
  void expect_errors(const Command& c, ScenarioResult& r);
  void wait(const Command& c, ScenarioResult& r);
  void hold(const Command& c, ScenarioResult& r);
  void snapshot(const Command& c);
  void restore(const Command& c);

  // Cycles and what moves on them (runner.cpp).
  bool cycle();  // false when the scenario must stop
  void apply_inputs(bool at_start);
  void step_ramps();
  bool ramping(const Variable* v) const;
  bool interrupted() const { return options_.interrupt && *options_.interrupt; }
  bool stopped() const { return halted_ || time_exhausted_ || interrupted(); }
  // The cycles a duration runs at the period in force; false, and the
  // scenario stops with a failure, when it is no whole number of them.
  bool cycles_for(const Command& c, int64_t ns, uint64_t& n, ScenarioResult& r);
  void time_out_of_range();
  void write_conflict(const Command& c, ScenarioResult& r);
  Value read(const Variable& v) const { return module_.read(v); }

  // Telling a check's outcome and what was seen (runner_checks.cpp).
  void report(const Command& c, bool passed, const std::string& message, ScenarioResult& r);
  std::string actual(const Condition& c) const;
  std::string show(const Variable& v) const;

  // Saved state and snapshots (runner_state.cpp).
  SimState capture_all() const;
  bool apply(const SimState& state, std::string& why);
  struct Snapshot {
    SimState state;
    std::vector<Playing> playing;
  };
  std::map<std::string, Snapshot> snapshots_;

  LoadedModule& module_;
  const VariableMap& map_;
  Dispatcher& dispatcher_;
  RunnerOptions options_;
  Forcing forcing_;
  ErrorLog errors_;
  std::vector<Ramp> ramps_;
  std::vector<Playing> playing_;
  Where where_;
  bool halted_ = false, time_exhausted_ = false;
  std::string halt_note_;
  std::chrono::steady_clock::time_point wall_start_;
};

}  // namespace qvsim
