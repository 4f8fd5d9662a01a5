// The runner one command at a time, for a simulation that is driven from
// outside and kept between requests (qvsim session): the same start and the
// same command handlers as a scenario run.
#include "runner.h"

namespace qvsim {

void Runner::start(const Scenario& s, ScenarioResult& r, const SimState* from) {
  const SimState* own = options_.start_state;
  options_.start_state = from;
  r.path = s.path;
  begin(s, r);
  options_.start_state = own;
}

void Runner::step(const Command& c, ScenarioResult& r) {
  if (stopped()) return;
  where_.line = c.line;
  dispatcher_.each([&](Listener& l) { l.on_command(where_, c); });
  if (!stopped()) execute(c, r);
}

}  // namespace qvsim
