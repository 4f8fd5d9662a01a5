// --junit: the run as JUnit XML, the format CI servers read. One test case
// per scenario file: a failure element with every failed expectation (its
// file:line and message); halted and interrupted scenarios as errors (with
// the expectations that failed before), one that checks nothing as skipped;
// wall time as the case's time; simulated seconds, cycles and expectations
// as plain-number properties. The suite is named by the program and the
// shard ("qvsim QV_PI_Analog-RED shard 2/3") and carries its start (UTC),
// host and the run's identity as properties (and, with requirements traced,
// each requirement not verified: "untested requirement", "failed
// requirement", "not reached requirement"; each case one "requirement"
// property per requirement its checks verify), so that the files of one
// campaign's shards stay apart in a viewer that merges suites by name.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "events.h"
#include "run_identity.h"

namespace qvsim {

class JunitReport : public Listener {
 public:
  explicit JunitReport(RunIdentity run) : run_(std::move(run)) {}
  void on_scenario_start(const Scenario& s) override;
  void on_check(const CheckEvent& e) override;
  void on_scenario_end(const ScenarioResult& r) override;
  bool write(const std::string& path, std::string& error) const;

  // Properties of the suite after the run's own (name, value).
  using Properties = std::vector<std::pair<std::string, std::string>>;
  
  void add_suite_properties(Properties p) { suite_properties_ = std::move(p); }

  // A -j run's workers: each file's JUnit text (empty when the worker wrote
  // none) and its exit status.
  struct Part {
    std::string file, xml;
    int status = 0;
    // Why its worker gave no result (a crash, a start that failed), with the
    // error's type: the file is that error, whatever its worker wrote. An
    // "interrupted" one stands only where the worker wrote no case.
    std::string error, type;
  };
  // One file of the workers' cases in the files' order, named as this
  // process's run (its command line and shard); a worker that wrote no case
  // is an error case of its own, never a missing test.
  static bool merge(const std::vector<Part>& parts, const std::string& path, std::string& error,
                    const Properties& suite_properties = {});

  static std::string suite_name(const RunIdentity& run);

 private:
  struct Case {
    ScenarioResult result;
    std::vector<std::string> failures;
    double wall_s = 0;
    std::vector<std::string> requirements;
  };
  RunIdentity run_;
  std::vector<Case> cases_;
  std::vector<std::string> failures_;
  std::vector<std::string> requirements_;  // of the running scenario
  Properties suite_properties_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace qvsim
