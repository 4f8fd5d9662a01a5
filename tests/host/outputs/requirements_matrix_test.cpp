// The requirements matrix of a run: each verdict (verified, failed, not
// reached, untested, not in the list) from a scenario that shows it, a
// repeat's runs counted, the console line and the JSON that say so, and a
// -j worker's part merged into the same matrix.
#include <nlohmann/json.hpp>

#include "host_fixture.h"
#include "requirements_matrix.h"

namespace qvtest {
namespace {

// Stops the run after a given cycle, as an interrupt does.
class StopAfter : public qvsim::Listener {
 public:
  // The flag is held by reference because it must be the same int whose address the runner gets;
  // it has to outlive this listener.
  StopAfter(uint64_t cycle, volatile int& flag) : cycle_(cycle), flag_(flag) {}
  void on_cycle_end(const qvsim::Where& w) override {
    if (w.cycle >= cycle_) flag_ = 1;
  }

 private:
  uint64_t cycle_;
  volatile int& flag_;
};

// Each test feeds a matrix the same short requirements list and usually the same scenario, then
// compares what the matrix reports.
class Matrix : public Host {
 protected:
  // The scenario, read, traced and run until it ends or its 6th cycle.
  qvsim::Scenario run_traced(const std::string& text, qvsim::RequirementsMatrix& m) const {
    std::vector<std::string> errors;
    auto s = qvsim::parse_scenario(file("traced.qvs", text), map(), {}, errors);
    EXPECT_TRUE(s) << (errors.empty() ? "" : errors[0]);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a scenario that did not
    // parse leaves here, before *s is touched.
    if (!s) return {};
    // Registering comes before running, so a check that the run never gets to still has its place:
    // LATE-1 is then not reached rather than untested.
    m.add_scenario(*s);
    volatile int stop = 0;
    StopAfter after(6, stop);
    qvsim::Dispatcher dispatcher(module());
    qvsim::Runner runner(module(), map(), dispatcher, {100'000'000, 0, false, &stop});
    dispatcher.subscribe(&m);
    dispatcher.subscribe(&after);
    runner.run(*s);
    // *s is not the plain name of a local, so without the move the scenario would be copied on
    // return.
    return std::move(*s);
  }

  static qvsim::RequirementsList list() {
    std::vector<std::string> errors;
    // A line is an id and, after a space, an optional title. REP-1 and LATE-1 have none, and
    // NONE-1 is named by no check in kScenario.
    return *qvsim::parse_requirements_list("list.txt", "OK-1 passes\nBAD-1 fails\nREP-1\nLATE-1\nNONE-1 no check\n", errors);
  }
};

const char* kScenario =
    "# verifies: ALL\n"
    "set RAW_06 = 2234\n"
    "set RAW_02 = 2234\n"
    "run 1 cycle\n"
    "expect OO2_1.VALID == TRUE   # verifies: OK-1\n"
    "expect OO2_1.VALID == FALSE  # verifies: BAD-1\n"
    "repeat 3\n"
    "run 1 cycle\n"
    "expect OO2_1.VALID == TRUE # verifies: REP-1\n"
    "end\n"
    "run 5 cycles\n"
    "expect OO2_1.VALID == TRUE # verifies: LATE-1\n";

TEST_F(Matrix, EachRequirementGetsTheVerdictOfItsChecks) {
  qvsim::RequirementsMatrix m(list());
  run_traced(kScenario, m);
  // Rows come in the order of the list, with ids found only in the scenario after them. ALL stands
  // at the head of the file and so covers all four expects; one of them fails, which outweighs the
  // passed ones and the one not reached. A check inside a repeat counts once, however often it
  // runs.
  const struct {
    const char* id;
    const char* title;
    bool listed;
    qvsim::Verdict verdict;
    size_t checks;
  } want[] = {
      {"OK-1", "passes", true, qvsim::Verdict::Verified, 1},     {"BAD-1", "fails", true, qvsim::Verdict::Failed, 1},
      {"REP-1", "", true, qvsim::Verdict::Verified, 1},          {"LATE-1", "", true, qvsim::Verdict::NotReached, 1},
      {"NONE-1", "no check", true, qvsim::Verdict::Untested, 0}, {"ALL", "", false, qvsim::Verdict::Failed, 4},
  };
  const auto rows = m.rows();
  ASSERT_EQ(rows.size(), std::size(want));
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].id, want[k].id);
    EXPECT_EQ(rows[k].title, want[k].title) << want[k].id;
    EXPECT_EQ(rows[k].listed, want[k].listed) << want[k].id;
    EXPECT_EQ(rows[k].verdict, want[k].verdict) << want[k].id;
    EXPECT_EQ(rows[k].checks.size(), want[k].checks) << want[k].id;
  }
  // The four verdict counts add up to the six rows; ALL is counted as failed and again as not in
  // the list.
  EXPECT_EQ(m.summary(),
            "requirements: 2 verified, 2 failed (BAD-1, ALL), 1 untested (NONE-1), 1 not reached (LATE-1); "
            "1 not in the requirements list (ALL)");
  // Verified requirements give no property, and the rest keep the order of the rows, so LATE-1
  // comes before NONE-1, unlike in the summary.
  const auto props = m.suite_properties();
  EXPECT_EQ(props, (qvsim::RequirementsMatrix::Properties{{"failed requirement", "BAD-1"},
                                                          {"not reached requirement", "LATE-1"},
                                                          {"untested requirement", "NONE-1"},
                                                          {"failed requirement", "ALL"}}));
}

TEST_F(Matrix, TheJsonNamesEachChecksPlaceAndCounts) {
  qvsim::RequirementsMatrix m(list());
  run_traced(kScenario, m);
  const auto j = m.json({});
  EXPECT_EQ(j["format"], "qvsim traceability");
  EXPECT_EQ(j["summary"]["not in the requirements list"], 1);
  const auto& rep = j["requirements"][2];
  ASSERT_EQ(rep["id"], "REP-1");
  ASSERT_EQ(rep["checks"].size(), 1u);
  EXPECT_EQ(rep["checks"][0]["line"], 9);
  // The command is given without its trailing comment, while the three passes of the repeat add up
  // in one entry.
  EXPECT_EQ(rep["checks"][0]["command"], "expect OO2_1.VALID == TRUE");
  EXPECT_EQ(rep["checks"][0]["runs"], 3);
  EXPECT_EQ(rep["checks"][0]["passed"], 3);
  const auto& late = j["requirements"][3]["checks"][0];
  EXPECT_EQ(late["result"], "not reached");
  EXPECT_EQ(late["not_reached"], 1);
  EXPECT_EQ(j["requirements"][4]["verdict"], "untested");
  EXPECT_TRUE(j["requirements"][4]["checks"].empty());
  EXPECT_EQ(j["requirements"][5]["listed"], false);
}

TEST_F(Matrix, AWorkersPartMergedGivesTheMatrixOfTheRunItself) {
  qvsim::RequirementsMatrix ran(list());
  const qvsim::Scenario s = run_traced(kScenario, ran);
  qvsim::RequirementsMatrix merged(list());
  // This matrix never sees a run: it knows the checks from the scenario and takes their results
  // from the part alone.
  merged.add_scenario(s);
  std::string error;
  ASSERT_TRUE(merged.merge_part(0, nlohmann::json::parse(ran.part().dump()), error)) << error;
  EXPECT_EQ(merged.json({}).dump(), ran.json({}).dump());
  // What is no worker's part, names other checks, or claims more results
  // than a check has runs, is refused.
  auto more = ran.part();
  more["checks"][0]["passed"] = 2;
  auto moved = ran.part();
  moved["checks"][0]["line"] = 6;
  const nlohmann::json bad_parts[] = {nlohmann::json(), nlohmann::json::parse(R"({"format":"x","checks":[]})"),
                                      nlohmann::json::parse(R"({"format":"qvsim traceability part","checks":[]})"), more,
                                      moved};
  for (const nlohmann::json& bad : bad_parts) {
    // A fresh matrix and an emptied error for each part, so that neither a result nor a message
    // from the case before can decide this one.
    qvsim::RequirementsMatrix m(list());
    m.add_scenario(s);
    error.clear();
    EXPECT_FALSE(m.merge_part(0, bad, error)) << bad.dump();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace qvtest
