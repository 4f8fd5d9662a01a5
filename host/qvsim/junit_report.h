// --junit: the run as JUnit XML, the format CI servers read. One test case
// per scenario file: a failure element with every failed expectation (its
// file:line and message); halted and interrupted scenarios as errors, one
// that checks nothing as skipped; wall time as the case's time, simulated
// time and cycles as properties.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "events.h"

namespace qvsim {

class JunitReport : public Listener {
 public:
  void on_scenario_start(const Scenario& s) override;
  void on_check(const CheckEvent& e) override;
  void on_scenario_end(const ScenarioResult& r) override;
  bool write(const std::string& path, std::string& error) const;

 private:
  struct Case {
    ScenarioResult result;
    std::vector<std::string> failures;
    double wall_s = 0;
  };
  std::vector<Case> cases_;
  std::vector<std::string> failures_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace qvsim
