// --gate-open: the debug gate open for the whole run, so that every
// breakpoint report is made (as a coverage run makes them), with nothing
// else done with them.
#pragma once

#include "events.h"

namespace qvsim {

struct OpenGate : Listener {
  bool wants_reports(uint64_t) const override { return true; }
  bool follows_elements() const override { return false; }
  uint32_t reports() const override { return 0; }
};

}  // namespace qvsim
