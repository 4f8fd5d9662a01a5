// Requirements traced to results: for each requirement, the checks that
// verify it (by the scenarios' "# verifies:" tags) with what each gave,
// and its verdict; with a requirements list, the listed ones no check
// verifies are untested and the ids the scenarios name that the list lacks
// are told. A listener of the run's checks; a -j run merges its workers'
// results (requirements_json.cpp) into the one its scenarios were read for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "events.h"
#include "requirements_list.h"
#include "run_identity.h"

namespace qvsim {

enum class Verdict { Verified, Failed, NotReached, Untested };
const char* verdict_word(Verdict v);  // "verified", "failed", "not reached", "untested"

class RequirementsMatrix : public Listener {
 public:
  // One check of a scenario, by its line and text: every run of it (a
  // repeat's copies) counted.
  struct Check {
    size_t scenario = 0;  // its index among the scenarios added
    std::string file;     // the file it is written in
    int line = 0;
    std::string text;  // the command as written
    std::vector<std::string> verifies;
    uint64_t runs = 0, passed = 0, failed = 0;  // runs: copies in the scenario
    uint64_t not_reached() const { return runs - passed - failed; }
    const char* result() const;  // "passed", "failed" or "not reached"
  };
  struct Row {
    std::string id, title;
    bool listed = false;
    Verdict verdict = Verdict::Untested;
    std::vector<size_t> checks;  // indexes into checks()
  };

  explicit RequirementsMatrix(std::optional<RequirementsList> list = std::nullopt) : list_(std::move(list)) {}

  // The scenarios of the run, in order, before it starts: their checks are
  // not reached until they run.
  void add_scenario(const Scenario& s);
  // A list is given or a scenario names a requirement: the outputs show it.
  bool active() const { return list_.has_value() || !named_.empty(); }

  void on_check(const CheckEvent& e) override;

  // Every requirement: the list's in its order, then the others as first named.
  std::vector<Row> rows() const;
  const std::vector<Check>& checks() const { return checks_; }
  const std::vector<std::string>& scenario_paths() const { return paths_; }
  const RequirementsList* list() const { return list_ ? &*list_ : nullptr; }

  // "requirements: 11 verified, 0 failed, 1 untested (SR-99)".
  std::string summary() const;
  // The JUnit suite's properties: each untested, failed and not reached requirement.
  using Properties = std::vector<std::pair<std::string, std::string>>;
  Properties suite_properties() const;

  // --traceability: the matrix as JSON.
  nlohmann::ordered_json json(const RunIdentity& run) const;
  // A -j worker's results for its one scenario, and their merge into
  // scenario i's checks; false with a reason when part is not one.
  nlohmann::json part() const;
  bool merge_part(size_t scenario, const nlohmann::json& part, std::string& error);

 private:
  std::optional<RequirementsList> list_;
  std::vector<std::string> paths_;
  std::vector<Check> checks_;
  std::vector<std::string> named_;  // every id the scenarios name, first named first
  std::unordered_map<const Command*, size_t> check_of_;
};

}  // namespace qvsim
