// What depends on the order of a scenario's commands: durations at the
// period in force on their line, writes against what is forced or played.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "force_points.h"
#include "scenario_reader.h"
#include "whole_file.h"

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

void check(const Scenario& s, const VariableMap& map, const ParseOptions& options, std::vector<std::string>& errors) {
  const SimState* start = options.start_state;
  // What a snapshot keeps of it, and a restore brings back.
  struct InForce {
    int64_t period, clock_start;
    std::set<const Variable*> forced, played;
  };
  InForce now{start ? start->period_ns : options.period_ns, start ? start->clock_start : options.clock_start, {}, {}};
  if (start)
    for (const auto& f : start->forces)
      if (const Variable* v = map.find(f.name)) now.forced.insert(v);
  auto fail = [&](const Command& c, const std::string& message) {
    errors.push_back(c.where() + ": " + message + c.origin);
  };
  auto whole = [&](const Command& c, int64_t ns, const char* what) {
    if (ns % now.period == 0) return;
    fail(c, std::string(what) + " " + format_duration(ns) + " is not a whole number of cycles at a period of " +
                format_duration(now.period) + "; write " + whole_cycle_hint(ns, now.period));
  };
  // The longest the scenario can run: every wait to its end, from the saved
  // state's time on. Simulated time is kept in nanoseconds, so it must stay
  // below 2^63 ns (about 292 years).
  int64_t longest = start ? start->elapsed_ns : 0;
  bool too_long = false, time_passed = start != nullptr;
  auto advance = [&](const Command& c, int64_t ns, bool fits) {
    if (!too_long && (!fits || __builtin_add_overflow(longest, ns, &longest))) {
      too_long = true;
      fail(c, "here the scenario could pass the longest simulated time this host keeps (2^63 ns, about 292 years)");
    }
  };
  std::map<std::string, InForce> snapshots;
  auto clock_fits = [&](const Command& c) {
    int64_t end = 0;
    if (!too_long && __builtin_add_overflow(now.clock_start, ticks_for_ns(longest), &end)) {
      too_long = true;
      fail(c, "here the runtime clock could pass the largest TIME (9223372036854775807 ticks): TIME does not wrap, so "
              "the scenario is refused");
    }
  };
  for (const Command& c : s.commands) {
    if (c.kind == Command::Snapshot) snapshots[c.name] = now;
    if (c.kind == Command::Restore) {
      const auto it = snapshots.find(c.name);
      if (it == snapshots.end()) fail(c, "no snapshot " + quoted(c.name) + " is taken before this line");
      else now = it->second;
    }
    if (c.kind == Command::ClockStart) {
      if (start) fail(c, "the scenario starts from a saved state, whose clock holds; it cannot be started again");
      else if (time_passed) fail(c, "the clock can be started only before time passes (before the first run, wait or hold)");
      now.clock_start = c.ticks;
    }
    if (c.kind == Command::Run || c.kind == Command::Wait || c.kind == Command::Hold) time_passed = true;
    switch (c.kind) {
      case Command::Run: {
        int64_t ns = c.duration_ns;
        const bool fits = !c.cycles || !__builtin_mul_overflow(static_cast<int64_t>(c.cycles), now.period, &ns);
        advance(c, ns, fits);
        break;
      }
      case Command::Wait:
      case Command::Hold: advance(c, c.duration_ns, true); break;
      default: break;
    }
    clock_fits(c);
    switch (c.kind) {
      case Command::Period: now.period = c.duration_ns; break;
      case Command::Run:
        if (!c.cycles) whole(c, c.duration_ns, "run");
        break;
      case Command::Wait:
        if (c.from_ns >= 0) whole(c, c.from_ns, "between");
        whole(c, c.duration_ns, c.from_ns >= 0 ? "and" : "within");
        break;
      case Command::Hold: whole(c, c.duration_ns, "for"); break;
      case Command::Ramp:
        whole(c, c.duration_ns, "over");
        [[fallthrough]];
      case Command::Set: {
        const std::string why = why_not_settable(map, *c.var);
        if (!why.empty()) fail(c, why);
        else if (now.forced.count(c.var)) fail(c, c.var->name + " is being forced; a set would be overwritten before the next cycle (release it first)");
        else if (now.played.count(c.var)) fail(c, c.var->name + " is played from a table; a set would be overwritten");
        break;
      }
      case Command::Force: {
        std::string why;
        if (!force_point(map, *c.var, why)) fail(c, "cannot force " + c.var->name + ": " + why);
        else if (now.played.count(c.var)) fail(c, c.var->name + " is played from a table; forcing it as well is ambiguous");
        now.forced.insert(c.var);
        break;
      }
      case Command::Release:
        if (!now.forced.erase(c.var)) fail(c, c.var->name + " is not forced here; release has nothing to do");
        break;
      case Command::ReleaseAll: now.forced.clear(); break;
      case Command::Play:
        for (const Variable* v : c.table->columns) {
          if (now.forced.count(v)) fail(c, v->name + " is being forced; playing it as well is ambiguous");
          now.played.insert(v);
        }
        break;
      default: break;
    }
  }
}

}  // namespace qvsim::reading
