// The debugger's engine: where a run can stop (before a scenario line, at
// an element or block entry, after an element, at the end of a cycle, at an
// error report), the stepping that moves between those points, and the
// breakpoints. It follows the run as a listener; when it stops, it hands
// control to a StopHandler (the protocol front end), which returns how to go
// on. Stopping never touches the runtime clock: time is simulated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "break_at.h"
#include "condition.h"
#include "events.h"
#include "loaded_module.h"

namespace qvsim {

enum class StopKind { Line, Enter, Exit, CycleEnd, Error };

// Levels a step moves between: 0 a scenario line, 1 a cycle (its start and
// end), 2 an element of the program body, 3 a block's entry and elements.
struct StopPoint {
  StopKind kind = StopKind::Line;
  int level = 0;
  const Command* command = nullptr;  // the scenario line (or the one running)
  Element element;                   // Enter, Exit, Error
  Where where;
};

struct Stop {
  std::string reason;       // "entry", "step", "breakpoint", "function breakpoint", "data breakpoint", "exception", "pause"
  std::string description;  // for a person
  std::vector<int> breakpoints;
};

enum class Resume { Continue, Next, StepIn, StepOut, Terminate };

class StopHandler {
 public:
  virtual ~StopHandler() = default;
  // The run stands still at debugger.position() until this returns.
  virtual Resume stopped(const Stop& why) = 0;
  // While the run goes on: requests that came meanwhile (pause, breakpoints).
  virtual void poll() = 0;
};

// "5", ">= 5", "> 5", "== 5", "% 5": when a breakpoint's hits make it stop.
struct HitCondition {
  enum Kind { Always, AtLeast, Above, Exactly, Every } kind = Always;
  uint64_t n = 0;
  bool met(uint64_t hits) const;
};
std::optional<HitCondition> parse_hit_condition(const std::string& text);

struct BreakpointRule {
  int id = 0;
  std::optional<Condition> condition;
  HitCondition hit;
  uint64_t hits = 0;
};
struct SourceBreakpoint : BreakpointRule {
  std::string file;  // as the scenario names it
  int line = 0;
};
struct FunctionBreakpoint : BreakpointRule {
  BreakTarget target;
};
// A breakpoint on a listing's line: that element (a block type's line: in
// every instance of the type), reached.
struct ListingBreakpoint : BreakpointRule {
  std::vector<uint32_t> offsets;
};
struct DataBreakpoint : BreakpointRule {
  const Variable* var = nullptr;
  uint64_t last = 0;
};

class Debugger : public Listener {
 public:
  Debugger(LoadedModule& module, const VariableMap& map, StopHandler& handler, volatile int* terminate)
      : module_(module), map_(map), handler_(handler), terminate_(terminate) {}

  void set_source_breakpoints(const std::string& file, std::vector<SourceBreakpoint> b);
  void set_function_breakpoints(std::vector<FunctionBreakpoint> b) { functions_bp_ = std::move(b); }
  void set_data_breakpoints(std::vector<DataBreakpoint> b);
  // Those of one listing, replacing what it had.
  void set_listing_breakpoints(size_t listing, std::vector<ListingBreakpoint> b);
  void break_on_errors(bool on) { errors_ = on; }
  void stop_on_entry() { entry_ = true; }
  void pause() { pause_ = true; }

  // Where it stands (while stopped), and what is open there.
  const StopPoint& position() const { return position_; }
  const std::vector<Element>& functions() const { return open_; }
  bool in_cycle() const { return in_cycle_; }
  bool terminated() const { return terminated_; }

  bool wants_reports(uint64_t cycle) const override;
  void on_scenario_start(const Scenario& s) override;
  void on_command(const Where& w, const Command& c) override;
  void on_cycle_start(const Where& w) override;
  void on_cycle_end(const Where& w) override;
  void on_enter(const Element& e, uint32_t kind) override;
  void on_exit(const Element& e) override;
  void on_error(uint32_t error, uint32_t second, const Element* where) override;

 private:
  enum class Mode { Run, StepIn, StepOver, StepOut };
  void consider(const StopPoint& p, std::string reason, std::string description, std::vector<int> ids);
  bool rule_stops(BreakpointRule& b);
  void check_data(const StopPoint& p);

  LoadedModule& module_;
  const VariableMap& map_;
  StopHandler& handler_;
  volatile int* terminate_;
  std::vector<SourceBreakpoint> source_bp_;
  std::vector<FunctionBreakpoint> functions_bp_;
  std::vector<DataBreakpoint> data_bp_;
  std::vector<std::pair<size_t, ListingBreakpoint>> listing_bp_;  // by listing
  bool errors_ = false, entry_ = false, pause_ = false, terminated_ = false, in_cycle_ = false;
  Mode mode_ = Mode::Run;
  int reference_ = 0;  // the level the step started from
  StopPoint position_;
  std::vector<Element> open_;  // functions: the program, a block
  Where where_;
  const Command* command_ = nullptr;
};

}  // namespace qvsim
