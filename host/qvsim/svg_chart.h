// --svg: the chosen signals over simulated time, one chart per scenario,
// each with its own time axis, stacked in one SVG file.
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
  // Writes the file; false with a message on failure.
  bool write(const std::string& path, std::string& error) const;

 private:
  struct Sample {
    double time_s;
    std::vector<double> values;
  };
  const LoadedModule& module_;
  std::vector<const Variable*> signals_;
  std::string title_;
  std::vector<Sample> samples_;  // of the running scenario
  std::string charts_;           // finished charts
  double height_ = 0;
};

}  // namespace qvsim
