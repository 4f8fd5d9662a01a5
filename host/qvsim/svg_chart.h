// --svg: the chosen signals over simulated time, one chart per scenario,
// each with its own time axis, stacked in one SVG file. A scenario's series
// is kept in a bounded number of buckets, each holding the minimum and the
// maximum of every signal, so that no spike is lost and memory does not grow
// with the run's length.
#pragma once

#include <string>
#include <vector>

#include "events.h"
#include "loaded_module.h"

namespace qvsim {

class SvgChart : public Listener {
 public:
  SvgChart(const LoadedModule& module, std::vector<const Variable*> signals)
      : module_(module), signals_(std::move(signals)) {}

  void on_scenario_start(const Scenario& s) override;
  void on_cycle_end(const Where& w) override;
  void on_scenario_end(const ScenarioResult& r) override;
  // After a restore time starts again: the chart so far is closed, a new one begins.
  void on_restore(const Where& w) override;
  // Writes the file; false with a message on failure.
  bool write(const std::string& path, std::string& error) const;

 private:
  struct Point {
    double time_s, value;
  };
  struct Bucket {
    std::vector<Point> low, high;  // per signal
    uint64_t samples = 0;
  };
  void merge_pairs();
  void draw();  // the running scenario's chart, then a fresh series

  const LoadedModule& module_;
  std::vector<const Variable*> signals_;
  std::string title_;
  std::vector<Bucket> buckets_;  // of the running scenario
  uint64_t per_bucket_ = 1;      // samples a bucket takes
  double last_time_ = 0;
  std::string path_;
  unsigned segment_ = 1;
  std::string charts_;           // finished charts
  double height_ = 0;
};

}  // namespace qvsim
