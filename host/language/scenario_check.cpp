// What depends on the order of a scenario's commands: durations at the
// period in force on their line, writes against what is forced or played.
#include <map>
#include <set>

#include "force_points.h"
#include "scenario_reader.h"

namespace qvsim::reading {

std::string whole_cycle_hint(int64_t ns, int64_t period) {
  const int64_t below = ns / period, above = below + 1;
  auto cycles = [&](int64_t n) {
    return format_duration(n * period) + " (" + std::to_string(n) + (n == 1 ? " cycle)" : " cycles)");
  };
  // Near the end of the range the whole cycles above may not be a duration.
  int64_t end = 0;
  if (__builtin_mul_overflow(above, period, &end)) return cycles(below);
  return below > 0 ? cycles(below) + " or " + cycles(above) : cycles(above);
}

namespace {

// The check, one command after the other, with what is in force on its line.
class OrderCheck {
 public:
  OrderCheck(const VariableMap& map, const ParseOptions& options, std::vector<std::string>& errors)
      : map_(map), errors_(errors), start_(options.start_state),
        now_{start_ ? start_->period_ns : options.period_ns, start_ ? start_->clock_start : options.clock_start, {}, {}},
        longest_(start_ ? start_->elapsed_ns : 0), time_passed_(start_ != nullptr) {
    if (start_)
      for (const auto& f : start_->forces)
        if (const Variable* v = map.find(f.name)) now_.forced.insert(v);
  }

  void command(const Command& c) {
    follow_state(c);
    pass_time(c);
    whole_cycles(c);
    writes(c);
  }

 private:
  // What a snapshot keeps of it, and a restore brings back.
  struct InForce {
    int64_t period, clock_start;
    std::set<const Variable*> forced, played;
  };

  void fail(const Command& c, const std::string& message) { errors_.push_back(c.where() + ": " + message + c.origin); }

  // Snapshots taken and restored, and the clock started.
  void follow_state(const Command& c) {
    if (c.kind == Command::Snapshot) snapshots_[c.name] = now_;
    if (c.kind == Command::Restore) {
      const auto it = snapshots_.find(c.name);
      if (it == snapshots_.end()) fail(c, "no snapshot " + quoted(c.name) + " is taken before this line");
      else now_ = it->second;
    }
    if (c.kind == Command::ClockStart) {
      if (start_) fail(c, "the scenario starts from a saved state, whose clock holds; it cannot be started again");
      else if (time_passed_) fail(c, "the clock can be started only before time passes (before the first run, wait or hold)");
      now_.clock_start = c.ticks;
    }
  }

  // The longest the scenario can run: every wait to its end, from the saved
  // state's time on. Simulated time is kept in nanoseconds, so it must stay
  // below 2^63 ns (about 292 years); the runtime clock must not pass the
  // largest TIME either.
  void pass_time(const Command& c) {
    if (c.kind == Command::Run || c.kind == Command::Wait || c.kind == Command::Hold) time_passed_ = true;
    switch (c.kind) {
      case Command::Run: {
        int64_t ns = c.duration_ns;
        const bool fits = !c.cycles || !__builtin_mul_overflow(static_cast<int64_t>(c.cycles), now_.period, &ns);
        advance(c, ns, fits);
        break;
      }
      case Command::Wait:
      case Command::Hold: advance(c, c.duration_ns, true); break;
      default: break;
    }
    int64_t end = 0;
    if (!too_long_ && __builtin_add_overflow(now_.clock_start, ticks_for_ns(longest_), &end)) {
      too_long_ = true;
      fail(c, "here the runtime clock could pass the largest TIME (9223372036854775807 ticks): TIME does not wrap, so "
              "the scenario is refused");
    }
  }

  void advance(const Command& c, int64_t ns, bool fits) {
    if (!too_long_ && (!fits || __builtin_add_overflow(longest_, ns, &longest_))) {
      too_long_ = true;
      fail(c, "here the scenario could pass the longest simulated time this host keeps (2^63 ns, about 292 years)");
    }
  }

  // Durations in whole cycles of the period in force; a period command
  // sets the period of the lines after it.
  void whole_cycles(const Command& c) {
    switch (c.kind) {
      case Command::Period: now_.period = c.duration_ns; break;
      case Command::Run:
        if (!c.cycles) whole(c, c.duration_ns, "run");
        break;
      case Command::Wait:
        if (c.from_ns >= 0) whole(c, c.from_ns, "between");
        whole(c, c.duration_ns, c.from_ns >= 0 ? "and" : "within");
        break;
      case Command::Hold: whole(c, c.duration_ns, "for"); break;
      case Command::Ramp: whole(c, c.duration_ns, "over"); break;
      default: break;
    }
  }

  void whole(const Command& c, int64_t ns, const char* what) {
    if (ns % now_.period == 0) return;
    fail(c, std::string(what) + " " + format_duration(ns) + " is not a whole number of cycles at a period of " +
                format_duration(now_.period) + "; write " + whole_cycle_hint(ns, now_.period));
  }

  // Writes of set, ramp, force and play against what is forced or played.
  void writes(const Command& c) {
    switch (c.kind) {
      case Command::Ramp:
      case Command::Set: {
        const std::string why = why_not_settable(map_, *c.var);
        if (!why.empty()) fail(c, why);
        else if (now_.forced.count(c.var)) fail(c, c.var->name + " is being forced; a set would be overwritten before the next cycle (release it first)");
        else if (now_.played.count(c.var)) fail(c, c.var->name + " is played from a table; a set would be overwritten");
        break;
      }
      case Command::Force: {
        std::string why;
        if (!force_point(map_, *c.var, why)) fail(c, "cannot force " + c.var->name + ": " + why);
        else if (now_.played.count(c.var)) fail(c, c.var->name + " is played from a table; forcing it as well is ambiguous");
        now_.forced.insert(c.var);
        break;
      }
      case Command::Release:
        if (!now_.forced.erase(c.var)) fail(c, c.var->name + " is not forced here; release has nothing to do");
        break;
      case Command::ReleaseAll: now_.forced.clear(); break;
      case Command::Play:
        for (const Variable* v : c.table->columns) {
          if (now_.forced.count(v)) fail(c, v->name + " is being forced; playing it as well is ambiguous");
          now_.played.insert(v);
        }
        break;
      default: break;
    }
  }

  const VariableMap& map_;
  std::vector<std::string>& errors_;
  const SimState* start_;
  InForce now_;
  int64_t longest_;
  bool too_long_ = false, time_passed_;
  std::map<std::string, InForce> snapshots_;
};

}  // namespace

void check(const Scenario& s, const VariableMap& map, const ParseOptions& options, std::vector<std::string>& errors) {
  OrderCheck order(map, options, errors);
  for (const Command& c : s.commands) order.command(c);
}

}  // namespace qvsim::reading

namespace qvsim {

// A trial copy takes each command, and becomes the check in force only when
// the command is accepted.
struct OrderChecker::State {
  std::optional<SimState> start;
  std::vector<std::string> errors;
  std::optional<reading::OrderCheck> check;
};

OrderChecker::OrderChecker(const VariableMap& map, const ParseOptions& options) : state_(std::make_unique<State>()) {
  ParseOptions own = options;
  if (options.start_state) own.start_state = &state_->start.emplace(*options.start_state);
  state_->check.emplace(map, own, state_->errors);
}

OrderChecker::~OrderChecker() = default;

bool OrderChecker::accept(const std::vector<Command>& commands, std::vector<std::string>& errors) {
  state_->errors.clear();
  reading::OrderCheck trial(*state_->check);
  for (const Command& c : commands) trial.command(c);
  if (!state_->errors.empty()) {
    errors.insert(errors.end(), state_->errors.begin(), state_->errors.end());
    return false;
  }
  state_->check.emplace(trial);
  return true;
}

}  // namespace qvsim
