// --record: what a run was made of and what it gave, as JSON, so that a
// result can be traced to exactly what produced it: the module, its map and
// both platform libraries with their SHA-256, the module's version record,
// the host's version, the cycle period and clock start, the saved state it
// started from with its SHA-256, the --break-at target and cycles, the
// --breakpoints cycles, the shard, every scenario file and every file it
// included or played with its SHA-256, the forced values, whether the gate
// was open, and the result of each scenario. Options that only choose what
// is shown or written (--watch, --signals, the output files) or how fast
// (--real-time) change no result and are left out. Two runs of the same
// inputs give the same record apart from its date.
#pragma once

#include <string>
#include <vector>

#include "events.h"
#include "scenario.h"

namespace qvsim {

struct RunSetting {
  std::string module_path, map_path, module_version, program;
  std::vector<std::string> platform_libraries;
  int64_t period_ns = 0, clock_start = 0;
  bool gate_open = false;
  std::string load_state;  // the saved state the scenario started from, or empty
  std::string break_at, break_cycles, breakpoints, shard;  // as given, or empty
};

class RunRecord : public Listener {
 public:
  explicit RunRecord(RunSetting setting) : setting_(std::move(setting)) {}
  void on_scenario_start(const Scenario& s) override { current_ = &s; }
  void on_scenario_end(const ScenarioResult& r) override;
  // Writes the record; false with a reason when a file cannot be hashed or
  // the record cannot be written.
  bool write(const std::string& path, std::string& error) const;

 private:
  struct Entry {
    const Scenario* scenario;
    ScenarioResult result;
  };
  RunSetting setting_;
  const Scenario* current_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace qvsim
