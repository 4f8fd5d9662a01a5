// Printing to a standard output that may go away: `qvsim run ... | head -1`
// closes it long before the run ends. A broken pipe then ends nothing (it
// is ignored, not a signal that kills the run before its files are
// written); the first failed write is noticed, printing stops (what follows
// goes to the null device), the run goes on and writes its files, and the
// loss is said on standard error and in the exit status.
#pragma once

#include <cstdio>
#include <string>

#include "events.h"
#include "platform_streams.h"  // ignore_broken_pipes

namespace qvsim {

class PrintedOutput : public Listener {
 public:
  explicit PrintedOutput(std::FILE* out) : out_(out) {}
  void on_cycle_end(const Where&) override { check(); }
  void on_scenario_end(const ScenarioResult&) override { check(); }
  // Whether printing has failed so far; on the first failure, stops it.
  bool check();
  // Flushes what is left and says whether anything printed was lost.
  bool lost();
  // What standard error says of the loss.
  std::string message() const;

 private:
  std::FILE* out_;
  bool lost_ = false;
  int errno_ = 0;
};

}  // namespace qvsim
