// What happens in a run, as events: the module's breakpoint and error
// reports, and the scenario's own (start, cycle done, expectation checked,
// echo, halt, end). Every feature that follows a run is a Listener; the
// dispatcher feeds them all from one sink.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qvsim {

struct Scenario;
struct Command;

// One open element of the module: a function's own entry, or an operation
// or timer between its kind-6 Enter and its Exit.
struct Element {
  uint32_t code = 0;
  uint32_t offset = 0;  // of its pointer, in the instance data
  bool function = false;
  uint32_t depth = 0;   // 0 for the program's own entry
};

// Where the run is: scenario file, line and time.
struct Where {
  const Scenario* scenario = nullptr;
  int line = 0;
  int64_t time_ns = 0;
  uint64_t cycle = 0;
  bool gate_open = false;  // at cycle end: whether the cycle ran with the debug gate open
};

struct CheckEvent {
  Where where;
  const Command* command = nullptr;  // the expect, wait or hold (its verifies: the requirements it verifies)
  std::string text;     // the condition as written
  bool passed = true;
  std::string message;  // why it failed, as the report prints it
};

enum class Outcome { Passed, Failed, Halted, NothingChecked, Interrupted };

struct ScenarioResult {
  std::string path;
  Outcome outcome = Outcome::Passed;
  uint32_t expectations = 0;
  uint32_t failures = 0;
  uint64_t cycles = 0;
  int64_t time_ns = 0;
  std::map<uint32_t, uint32_t> errors;  // error number -> reports
  std::string note;                     // halt position, interruption, ...
};

class Listener {
 public:
  virtual ~Listener() = default;
  // Asked before every cycle: does this listener need the breakpoint
  // reports of the coming cycle? The gate opens only if one does.
  virtual bool wants_reports(uint64_t /*cycle*/) const { return false; }
  // Whether, when it wants them, it also looks at each report (on_enter,
  // on_exit); one that only wants the gate open says no, and costs nothing.
  virtual bool follows_elements() const { return true; }
  // Which reports it looks at, when it follows them (a set of Reports): it
  // is handed those kinds only, and a kind nobody asked for costs nothing.
  // kReached: kind 1; kEntered: kind 6 of a function's own entry;
  // kExecuted: kind 6 of an operation or timer; kExited: every Exit.
  enum Reports : uint32_t { kReached = 1, kEntered = 2, kExecuted = 4, kExited = 8, kAllReports = 15 };
  virtual uint32_t reports() const { return kAllReports; }

  virtual void on_scenario_start(const Scenario&) {}
  virtual void on_command(const Where&, const Command&) {}  // before the command runs
  virtual void on_cycle_start(const Where&) {}  // before the cycle, after host writes
  virtual void on_cycle_end(const Where&) {}
  virtual void on_enter(const Element&, uint32_t /*kind*/) {}  // kind 1 or 6
  virtual void on_exit(const Element&) {}                      // the element that ends
  virtual void on_error(uint32_t /*error*/, uint32_t /*second*/, const Element* /*where, if known*/) {}
  virtual void on_check(const CheckEvent&) {}
  virtual void on_echo(const Where&, const std::string&) {}
  virtual void on_note(const Where&, const std::string&) {}  // something the run says of itself
  virtual void on_restore(const Where&) {}  // a saved state was restored: time starts a new segment
  virtual void on_scenario_end(const ScenarioResult&) {}
};

}  // namespace qvsim
