/*
 * Judges a simulation state against the variable map and bounds how large its file may be. Each
 * check returns an empty string when satisfied, or a phrase for the first fault it meets, and the
 * first such phrase is the answer. The checks share one thing, the set of forced names: the force
 * check fills it and the ramp check reads it, so forces have to be checked first.
 */
#include "state_content.h"

#include <set>

#include "force_points.h"
#include "values.h"

namespace qvsim {

namespace {

constexpr int64_t kShortestPeriod = 1'000'000;  // 1ms, as for --period and the period command
// A ramp steps by cycles of at least 1ms within 2^63 ns, so it has at most
// this many steps; its fractions are exact in a double far beyond that.
constexpr uint64_t kMostRampCycles = static_cast<uint64_t>(INT64_MAX / kShortestPeriod);

// The period and the signs are tested first, since the later division and sums rely on them. With
// 5,000,000 ns elapsed, 1 to 5 cycles pass, while 0 or 6 are refused.
std::string time_fault(const SimState& s) {
  if (s.period_ns < kShortestPeriod) return "a cycle period of " + std::to_string(s.period_ns) + " ns (at least 1ms)";
  if (s.elapsed_ns < 0) return "a negative simulated time";
  if (s.clock_start < 0) return "a negative clock start";
  // Every cycle took at least 1ms, and time passes only by cycles.
  if ((s.cycles == 0) != (s.elapsed_ns == 0) || s.cycles > static_cast<uint64_t>(s.elapsed_ns / kShortestPeriod))
    return std::to_string(s.cycles) + " cycles in " + format_seconds(s.elapsed_ns) +
           " of simulated time, which no run of cycles of 1ms or more gives";
  // The builtin returns true on overflow and || stops there, so ticks_for_ns is given only a sum
  // that fits.
  int64_t next = 0, clock = 0;
  if (__builtin_add_overflow(s.elapsed_ns, s.period_ns, &next) ||
      __builtin_add_overflow(s.clock_start, ticks_for_ns(next), &clock))
    return "a time so near the largest TIME or simulated time that not one more cycle fits";
  return "";
}

std::string force_fault(const SimState& s, const VariableMap& map, std::set<std::string>& forced) {
  for (const SimState::Force& f : s.forces) {
    const Variable* v = map.find(f.name);
    std::string why;
    if (!v) return "forces " + quoted(f.name) + ", which this map does not name";
    if (!force_point(map, *v, why)) return "forces " + v->name + ", which cannot be forced: " + why;
    if (!is_writable_raw(v->type, v->size, f.raw))
      return "forces " + v->name + " to the raw value " + std::to_string(f.raw) + ", which is no " + type_name(v->type);
    // insert gives false in second for a name already held; the same set later tells ramp_fault
    // which names are taken.
    if (!forced.insert(v->name).second) return "forces " + v->name + " twice";
  }
  return "";
}

std::string ramp_fault(const SimState& s, const VariableMap& map, const std::set<std::string>& forced) {
  std::set<std::string> ramped;
  for (const SimState::Ramp& r : s.ramps) {
    const Variable* v = map.find(r.name);
    if (!v) return "ramps " + quoted(r.name) + ", which this map does not name";
    const std::string why = why_not_settable(map, *v);
    if (v->role != Role::Host || !why.empty()) return "ramps " + v->name + ", which cannot be set: " + why;
    if (v->type == VarType::Bool) return "ramps " + v->name + ", a BOOL";
    if (!is_writable_raw(v->type, v->size, r.from) || !is_writable_raw(v->type, v->size, r.to))
      return "ramps " + v->name + " between raw values that are no " + type_name(v->type);
    // A ramp under way has a step left: 9 of 10 passes, 10 of 10 is refused.
    if (r.cycles == 0 || r.cycles > kMostRampCycles || r.done >= r.cycles)
      return "ramps " + v->name + " at step " + std::to_string(r.done) + " of " + std::to_string(r.cycles) +
             ", which no ramp under way has";
    if (forced.count(v->name)) return "ramps " + v->name + ", which it also forces";
    if (!ramped.insert(v->name).second) return "ramps " + v->name + " twice";
  }
  return "";
}

std::string error_fault(const SimState& s) {
  // An error missing from the totals is refused even at a count of 0.
  for (const auto& [number, count] : s.errors_since_check) {
    const auto total = s.errors_total.find(number);
    if (total == s.errors_total.end() || count > total->second)
      return "counts " + std::to_string(count) + " reports of error " + std::to_string(number) +
             " since the last check, more than in all";
  }
  return "";
}

}  // namespace

std::string state_content_fault(const SimState& s, const VariableMap& map) {
  if (s.data.size() != map.data_size()) return "instance data of " + std::to_string(s.data.size()) + " bytes";
  std::set<std::string> forced;
  for (const std::string& fault : {time_fault(s), force_fault(s, map, forced)})
    if (!fault.empty()) return fault;
  // Building a list runs all its calls before the loop starts, so this second list is reached only
  // once the forces have passed and forced is complete.
  for (const std::string& fault : {ramp_fault(s, map, forced), error_fault(s)})
    if (!fault.empty()) return fault;
  return "";
}

// An upper bound, not an exact size: every name is charged at the longest one's length. With 10
// variables and a longest name of 12, forces take 4 + 10 * (4 + 12 + 8) = 244 bytes and ramps 4 +
// 10 * (4 + 12 + 32) = 484.
uint64_t largest_state_file(const ModuleIdentity& id, const VariableMap& map) {
  uint64_t longest_name = 0;
  for (const Variable& v : map.variables()) longest_name = std::max<uint64_t>(longest_name, v.name.size());
  const uint64_t n = map.variables().size();
  const uint64_t identity = 4 + id.version_record.size() + 4 + id.program.size() + 4 + 8;
  const uint64_t time = 4 * 8;
  const uint64_t forces = 4 + n * (4 + longest_name + 8), ramps = 4 + n * (4 + longest_name + 4 * 8);
  const uint64_t errors = 2 * (4 + uint64_t{kStateMostItems} * 8);
  return 8 + 4 + identity + 4 + id.data_size + time + forces + ramps + errors + 8;
}

}  // namespace qvsim
