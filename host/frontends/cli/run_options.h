// qvsim run's options: the command line as given, then what it says once
// read against the map and the module. Every mistake is said on standard
// error, in the order the options are checked, before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "break_at.h"
#include "loaded_module.h"
#include "state.h"
#include "variable_map.h"

namespace qvsim::cli {

// The options as given (each value as text).
struct RunOptions {
  std::string module_path, map_path, period = "100ms", watch, signals, trace, svg, breakpoints, break_at,
      break_cycles, coverage, cobertura, lcov, record, report, save_state, load_state, junit, shard, jobs = "1", clock_start = "0";
  // --requirements, --traceability; and a -j worker's results for them (its parent's own option)
  std::string requirements, traceability, traceability_part;
  std::vector<std::string> passthrough;  // the options as given, for -j's workers
  bool real_time = false, gate_open = false;
  bool mcdc = false;  // --mcdc: MC/DC of the decisions in the coverage report
  std::vector<std::string> files;  // after --shard, the files of this slice
  unsigned job_count = 1;          // -j as a number
  bool parallel = false;           // more than one job and more than one file
};

// Reads the command line and checks what needs no map: the files, --shard,
// -j and what -j cannot do. nullopt to go on; otherwise the command's exit
// status (0 after --help, 2 after a mistake). A value missing after its
// option ends the process with status 2.
std::optional<int> read_run_options(int argc, char** argv, RunOptions& o);

// The options read against the map and the module.
struct RunSettings {
  std::vector<const Variable*> watch, signals;
  std::optional<int64_t> period_ns;  // nullopt when --period is no duration
  uint64_t bp_from = 0, bp_to = 0;   // --breakpoints; 0 for none
  BreakTarget target;                // --break-at and --break-cycles
  int64_t clock_start = 0;           // ticks
  std::optional<SimState> start_state;  // --load-state
};

// Looks up the names, reads the durations, ranges, break target and clock
// start, and reads the state to start from; says every mistake, and false
// if there was any.
bool read_run_settings(const RunOptions& o, const VariableMap& map, const ModuleIdentity& identity, RunSettings& s);

// What a run is made of, every part read and checked: for the steps that
// set it up, run it and write its files.
struct RunParts {
  const RunOptions& options;
  const RunSettings& settings;
  LoadedModule& module;
  const VariableMap& map;
  const ModuleIdentity& identity;
};

}  // namespace qvsim::cli
