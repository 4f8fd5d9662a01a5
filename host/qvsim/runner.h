// Runs scenarios on the loaded module and reports their results; records
// the chosen signals for a CSV trace, a watch table and an SVG chart; shows
// the breakpoint reports of chosen cycles and halts at a chosen element.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "breakpoint_view.h"
#include "loaded_module.h"
#include "scenario.h"

namespace qvsim {

struct RunOptions {
  std::vector<const Variable*> signals;  // for --trace and --svg
  std::vector<const Variable*> watch;
  std::string trace_path;
  std::string svg_path;
  uint64_t breakpoints_from = 0, breakpoints_to = 0;  // cycle range, 0 = none
  std::optional<uint32_t> break_offset;                // halt at an element writing this offset
  std::optional<uint32_t> break_code;                  // or at this element code
  bool real_time = false;
  bool verbose = false;
};

struct ScenarioResult {
  std::string path;
  uint32_t expectations = 0;
  uint32_t failures = 0;
  bool halted = false;
};

class Runner {
 public:
  Runner(LoadedModule& module, const VariableMap& map, const RunOptions& options, std::FILE* out);
  ScenarioResult run(const Scenario& s);
  // Writes the trace and chart files; false with a message on failure.
  bool finish(std::string& error);

 private:
  void cycle();
  void record_sample();
  void print_watch_header();
  bool check(const Scenario& s, const Command& c, ScenarioResult& r);

  LoadedModule& module_;
  const VariableMap& map_;
  const RunOptions& options_;
  std::FILE* out_;
  struct Sample {
    double time_s;
    std::vector<double> values;
  };
  std::vector<Sample> samples_;
  std::string trace_rows_;
  std::vector<std::pair<const Variable*, Value>> forces_;
  std::string current_;
  BreakpointView view_;
  uint64_t scenario_cycles_ = 0;
  std::chrono::steady_clock::time_point wall_start_;  // t = 0 of this scenario, for --real-time
};

}  // namespace qvsim
