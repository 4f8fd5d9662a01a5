// The runner's saved state: the whole state captured and applied again
// (--save-state, --load-state), and the snapshots a scenario takes and
// restores.
#include "runner.h"

namespace qvsim {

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

// Works in two phases. Forces and ramps are first resolved by name into local lists, and
// restore_time is the last step that can refuse, so a false return leaves the data image, forces,
// ramps and error counts as they were. Everything after it must not fail.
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
  // The image must have exactly the module's instance size, since it is written over the whole
  // instance. A period below 1 ms is refused: 999,999 ns fails, 1,000,000 passes.
  if (st.data.size() != module_.entry()->instanceSize || st.period_ns < 1'000'000) {
    why = "the state does not fit this module";
    return false;
  }
  if (!module_.restore_time(st.clock_start, st.elapsed_ns, st.cycles, st.period_ns)) {
    why = "the state's clock does not fit a TIME";
    return false;
  }
  module_.write_all(st.data);
  // Old forces go first, so a variable forced now but absent from the state ends up unforced.
  forcing_.release_all();
  for (const auto& [v, value] : forces) forcing_.force(*v, value);
  module_.write_all(st.data);  // forcing writes at once; the image is the state's
  ramps_ = std::move(ramps);
  errors_.restore(st.errors_total, st.errors_since_check);
  // restore passes where_ to the listeners right after this, so it must already hold the restored
  // cycle and time.
  where_.cycle = st.cycles;
  where_.time_ns = st.elapsed_ns;
  return true;
}

// Calls capture_all rather than capture because the table being played is stored beside the state.
// Taking a name again replaces its earlier snapshot.
void Runner::snapshot(const Command& c) { snapshots_[c.name] = {capture_all(), playing_}; }

void Runner::restore(const Command& c) {
  const Snapshot& snap = snapshots_.at(c.name);  // checked when read: taken before this line
  std::string why;
  apply(snap.state, why);
  playing_ = snap.playing;
  // Two separate passes, so every listener has handled the restore before any of them receives the
  // note.
  dispatcher_.each([&](Listener& l) { l.on_restore(where_); });
  dispatcher_.each([&](Listener& l) {
    l.on_note(where_, "restored snapshot " + c.name + ": simulated time is " + format_seconds(module_.time_ns()) +
                          " again, a new trace segment begins");
  });
}

}  // namespace qvsim
