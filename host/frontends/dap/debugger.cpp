/*
 * Decides at each event of a run whether to stop there, and asks the handler how to go on. The
 * listener callbacks keep the current place (command, cycle, stack of open functions), gather the
 * ids of the breakpoints whose rules are met and hand a StopPoint to consider(). That method alone
 * calls stopped(), and turns the answer into the mode and level that later events are compared
 * with.
 */
#include "debugger.h"

#include <algorithm>

#include "scenario.h"
#include "values.h"

namespace qvsim {

bool HitCondition::met(uint64_t hits) const {
  switch (kind) {
    case Always: return true;
    case AtLeast: return hits >= n;
    case Above: return hits > n;
    case Exactly: return hits == n;
    // With n = 4 this stops at hits 4, 8 and 12; the test for 0 comes first because the remainder
    // would divide by it.
    case Every: return n != 0 && hits % n == 0;
  }
  return true;
}

// Spaces go first, so ">= 5" and ">=5" read alike. Empty text gives the default, which stops at
// each hit; a number that does not parse gives nullopt.
std::optional<HitCondition> parse_hit_condition(const std::string& text) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c;
  if (t.empty()) return HitCondition{};
  HitCondition h;
  size_t skip = 0;
  // The two-character signs are tried before ">", or ">=5" would leave "=5" to be read as digits.
  if (t.rfind(">=", 0) == 0) h.kind = HitCondition::AtLeast, skip = 2;
  else if (t.rfind("==", 0) == 0) h.kind = HitCondition::Exactly, skip = 2;
  else if (t.rfind(">", 0) == 0) h.kind = HitCondition::Above, skip = 1;
  else if (t.rfind("%", 0) == 0) h.kind = HitCondition::Every, skip = 1;
  else h.kind = HitCondition::AtLeast;  // a plain count: from that hit on
  const auto n = parse_digits(t.substr(skip), 1, UINT32_MAX);
  if (!n) return std::nullopt;
  h.n = *n;
  return h;
}

void Debugger::set_source_breakpoints(const std::string& file, std::vector<SourceBreakpoint> b) {
  std::erase_if(source_bp_, [&](const SourceBreakpoint& s) { return s.file == file; });
  for (auto& s : b) source_bp_.push_back(std::move(s));
}

void Debugger::set_data_breakpoints(std::vector<DataBreakpoint> b) {
  data_bp_ = std::move(b);
  // Starts from the present value, so that only later changes count; var must be set by now.
  for (DataBreakpoint& d : data_bp_) d.last = module_.read(*d.var).raw;
}

void Debugger::set_listing_breakpoints(size_t listing, std::vector<ListingBreakpoint> b) {
  std::erase_if(listing_bp_, [&](const auto& l) { return l.first == listing; });
  for (auto& l : b) listing_bp_.emplace_back(listing, std::move(l));
}

bool Debugger::wants_reports(uint64_t) const {
  if (terminated_) return false;
  if (!functions_bp_.empty() || !listing_bp_.empty() || !data_bp_.empty() || errors_) return true;  // errors: to say where
  switch (mode_) {
    case Mode::StepIn: return true;
    // From level 0 the next stop of this step is a scenario line, which on_command() brings
    // without element reports.
    case Mode::StepOver: return reference_ >= 1;  // the next cycle's start is a report
    case Mode::StepOut: return reference_ >= 3;   // the rest of a block, up to the program's next element
    case Mode::Run: return false;
  }
  return false;
}

// A hit counts only when the condition holds: "== 2" stops the second time it held. Each call may
// count, so callers check the place first.
bool Debugger::rule_stops(BreakpointRule& b) {
  if (b.condition && !holds(*b.condition, [this](const Variable& v) { return module_.read(v); })) return false;
  return b.hit.met(++b.hits);
}

void Debugger::consider(const StopPoint& p, std::string reason, std::string description, std::vector<int> ids) {
  if (terminated_) return;
  if (reason.empty()) {
    // A reason passed in wins over pause, and pause over a step. Stepping over from level 2 passes
    // a block's elements (3) and stops at the next 2 or less.
    if (pause_) reason = "pause";
    else if ((mode_ == Mode::StepIn) || (mode_ == Mode::StepOver && p.level <= reference_) ||
             (mode_ == Mode::StepOut && p.level < reference_))
      reason = "step";
  }
  if (reason.empty()) return;
  // Set before the handler runs: it reads the position, and a pause requested during the stop
  // stays pending.
  position_ = p;
  pause_ = false;
  mode_ = Mode::Run;
  const Resume r = handler_.stopped({reason, description, ids});
  switch (r) {
    case Resume::Continue: mode_ = Mode::Run; break;
    case Resume::Next: mode_ = Mode::StepOver, reference_ = p.level; break;
    case Resume::StepIn: mode_ = Mode::StepIn; break;
    case Resume::StepOut: mode_ = Mode::StepOut, reference_ = p.level; break;
    case Resume::Terminate:
      terminated_ = true;
      if (terminate_) *terminate_ = 1;
      break;
  }
}

void Debugger::on_scenario_start(const Scenario&) {
  open_.clear();
  in_cycle_ = false;
}

void Debugger::on_command(const Where& w, const Command& c) {
  // Polled before the loop below, so changed breakpoints already apply to this line.
  handler_.poll();
  where_ = w;
  command_ = &c;
  StopPoint p{StopKind::Line, 0, &c, {}, w};
  std::string reason;
  std::vector<int> ids;
  if (entry_) reason = "entry", entry_ = false;
  for (SourceBreakpoint& b : source_bp_)
    if (b.line == c.line && b.file == c.file && rule_stops(b)) ids.push_back(b.id);
  if (reason.empty() && !ids.empty()) reason = "breakpoint";
  consider(p, reason, "", ids);
}

void Debugger::on_cycle_start(const Where& w) {
  where_ = w;
  in_cycle_ = true;
  open_.clear();
  // What the scenario wrote between cycles is not a change the program made.
  for (DataBreakpoint& d : data_bp_) d.last = module_.read(*d.var).raw;
}

void Debugger::check_data(const StopPoint& p) {
  std::vector<int> ids;
  std::string description;
  for (DataBreakpoint& d : data_bp_) {
    const uint64_t now = module_.read(*d.var).raw;
    if (now == d.last) continue;
    const std::string change = d.var->name + " changed from " + format_value(Value{d.var->type, d.last}) + " to " +
                               format_value(Value{d.var->type, now});
    // Updated even if the rule then declines: after 3 to 5 is passed over, a change to 9 reads
    // "from 5 to 9".
    d.last = now;
    if (!rule_stops(d)) continue;
    ids.push_back(d.id);
    description += (description.empty() ? "" : "; ") + change;
  }
  if (!ids.empty()) consider(p, "data breakpoint", description, ids);
}

void Debugger::on_cycle_end(const Where& w) {
  where_ = w;
  in_cycle_ = false;
  open_.clear();
  handler_.poll();
  StopPoint p{StopKind::CycleEnd, 1, command_, {}, w};
  check_data(p);
  consider(p, "", "", {});
}

void Debugger::on_enter(const Element& e, uint32_t kind) {
  const bool entry = kind == 6 && e.function;
  if (entry) open_.push_back(e);
  if (kind != 1 && !entry) return;  // an operation's kind 6 follows its kind 1 at once
  // The entry is already on the stack: the program's gives 1, a block's 3. Other elements get 2
  // with the program open, 3 inside a block.
  const int level = entry ? (open_.size() == 1 ? 1 : 3) : static_cast<int>(open_.size()) + 1;
  StopPoint p{StopKind::Enter, level, command_, e, where_};
  std::vector<int> ids;
  for (FunctionBreakpoint& b : functions_bp_) {
    const BreakTarget& t = b.target;
    // A block target matches its entry, an offset alone the element there, and a code alone any
    // such element; of the entries, only the program's can match by code.
    const bool at = t.block ? entry && t.offset && e.offset == *t.offset
                  : t.offset ? !entry && e.offset == *t.offset
                             : t.code && e.code == *t.code && (!entry || open_.size() == 1);
    if (at && rule_stops(b)) ids.push_back(b.id);
  }
  std::vector<int> lines;
  if (!entry)
    for (auto& [listing, b] : listing_bp_)
      if (std::find(b.offsets.begin(), b.offsets.end(), e.offset) != b.offsets.end() && rule_stops(b)) lines.push_back(b.id);
  // All rules have been counted by now; if both sorts match, one stop carries both sets of ids.
  if (!lines.empty() && ids.empty()) return consider(p, "breakpoint", "", lines);
  ids.insert(ids.end(), lines.begin(), lines.end());
  consider(p, ids.empty() ? "" : "function breakpoint", "", ids);
}

void Debugger::on_exit(const Element& e) {
  if (e.function) {
    // A function's exit only closes it; changed data is looked at after elements and at the
    // cycle's end.
    if (!open_.empty()) open_.pop_back();
    return;
  }
  if (data_bp_.empty()) return;
  check_data(StopPoint{StopKind::Exit, static_cast<int>(open_.size()) + 1, command_, e, where_});
}

void Debugger::on_error(uint32_t error, uint32_t, const Element* at) {
  if (!errors_) return;
  StopPoint p{StopKind::Error, in_cycle_ ? static_cast<int>(open_.size()) + 1 : 1, command_, at ? *at : Element{}, where_};
  const std::string where = at ? " in " + map_.code_name(at->code) + " on " + describe(map_, at->offset) : "";
  consider(p, "exception", "error " + std::to_string(error) + (error == 140 ? " (REAL division by zero)" : "") + where, {});
}

}  // namespace qvsim
