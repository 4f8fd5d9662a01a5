// Element coverage: outcomes counted from the breakpoint reports, totals from
// the element table, the same results as a run without it.
#include <filesystem>

#include "coverage.h"
#include "host_fixture.h"

namespace qvtest {
namespace {

// Walks the element table and returns each outcome of one instance whose hit count is zero, as
// "field: outcome", in table order. The total is reset here and counts hit and missed outcomes
// alike. A misspelt instance gives an empty list too, so an empty result means full coverage only
// if the total is not zero.
std::vector<std::string> missing_of(const qvsim::Coverage& c, const std::string& instance, size_t& total) {
  std::vector<std::string> missing;
  total = 0;
  for (const auto& e : c.elements())
    if (e.instance == instance)
      for (size_t k = 0; k < e.outcomes.size(); ++k) {
        ++total;
        if (!e.seen[k]) missing.push_back(e.field + ": " + e.outcomes[k]);
      }
  return missing;
}

// The directory iterator gives no fixed order, so callers must not rely on which scenario comes
// first.
std::vector<qvsim::Scenario> shipped(const qvsim::VariableMap& map) {
  std::vector<qvsim::Scenario> out;
  for (const auto& f : std::filesystem::directory_iterator(QV_SCENARIO_DIR))
    if (f.path().extension() == ".qvs") {
      std::vector<std::string> errors;
      // A scenario that does not parse is left out and its errors are dropped; the caller's
      // minimum count has to notice the loss.
      if (auto s = qvsim::parse_scenario(f.path().string(), map, {}, errors)) out.push_back(std::move(*s));
    }
  return out;
}

// Counted by hand from the one-out-of-two block's 17 elements: 12 with two
// outcomes (BOOL results, status bits, timers, the SEL on REAL) and five that
// only run (ADD, the division by the constant 2.0, SUB, ABS, OR on BYTE).
// The discrepancy scenario never makes a channel invalid or the thresholds
// out of order.
TEST_F(Host, APairsCoverageIsCountedAsByHand) {
  qvsim::Coverage coverage(module(), map());
  std::vector<std::string> errors;
  const auto s = qvsim::parse_scenario(std::string(QV_SCENARIO_DIR) + "/pair_discrepancy.qvs", map(), {}, errors);
  ASSERT_TRUE(s);
  {
    // The coverage object is declared outside this scope, so it outlives the dispatcher it
    // subscribes to and can be read once the run is over.
    qvsim::Dispatcher dispatcher(module());
    qvsim::Runner runner(module(), map(), dispatcher, {});
    dispatcher.subscribe(&coverage);
    EXPECT_EQ(runner.run(*s).failures, 0u);
  }
  size_t total = 0;
  const auto missing = missing_of(coverage, "OO2_1", total);
  // 12 elements with two outcomes and 5 with one: 12 * 2 + 5 = 29.
  EXPECT_EQ(total, 29u);
  // The vector comparison is order-sensitive: elements in table order, then outcomes in each
  // element's own order.
  EXPECT_EQ(missing, (std::vector<std::string>{"OO2_1.BOTH_VALID: FALSE", "OO2_1.ST_INVALID: bit set",
                                               "OO2_1.PARAM_ERR: TRUE", "OO2_1.ST_PARAM: bit set"}));
}

TEST_F(Host, TotalsComeFromTheElementTableNotFromWhatRan) {
  // Never subscribed to a dispatcher, so whatever it lists was there before any cycle ran.
  qvsim::Coverage none(module(), map());
  size_t outcomes = 0, seen = 0;
  for (const auto& e : none.elements()) {
    outcomes += e.outcomes.size();
    for (uint64_t n : e.seen) seen += n;
  }
  // 26 + 336 + 34 + 142 + 90 = 628 elements.
  EXPECT_EQ(none.elements().size(), 26u + 12 * 28 + 2 * 17 + 2 * 71 + 2 * 45);  // every element of a cycle, block calls aside
  EXPECT_EQ(seen, 0u);
  EXPECT_NE(none.summary().find("element coverage: 0 of " + std::to_string(outcomes) + " outcomes"), std::string::npos);
}

TEST_F(Host, ACoverageRunGivesTheSameResultsOnEveryShippedScenario) {
  const auto scenarios = shipped(map());
  // Without this floor an empty list would skip the loop and pass having compared nothing.
  ASSERT_GE(scenarios.size(), 8u);
  struct Images : qvsim::Listener {
    const qvsim::LoadedModule& m;
    std::vector<std::vector<uint8_t>> after;
    explicit Images(const qvsim::LoadedModule& module) : m(module) {}
    void on_cycle_end(const qvsim::Where&) override {
      // The instance data is copied after each cycle, since the next cycle works on the same
      // memory.
      const auto* d = static_cast<const uint8_t*>(m.entry()->instanceData);
      after.emplace_back(d, d + m.entry()->instanceSize);
    }
  };
  for (const auto& s : scenarios) {
    Images plain(module()), covered(module());
    qvsim::Coverage coverage(module(), map());
    qvsim::ScenarioResult a, b;
    {
      qvsim::Dispatcher d(module());
      qvsim::Runner r(module(), map(), d, {});
      d.subscribe(&plain);
      a = r.run(s);
    }
    {
      qvsim::Dispatcher d(module());
      qvsim::Runner r(module(), map(), d, {});
      d.subscribe(&coverage);
      // Records the images in the very run that coverage observes, for comparison with the plain
      // run.
      d.subscribe(&covered);
      b = r.run(s);
    }
    EXPECT_EQ(a.outcome, b.outcome) << s.path;
    EXPECT_EQ(a.failures, b.failures) << s.path;
    EXPECT_EQ(a.errors, b.errors) << s.path;
    // Equal only if both runs had the same number of cycles and the same bytes after each.
    // EXPECT_TRUE keeps a failure from printing the images.
    EXPECT_TRUE(plain.after == covered.after) << s.path;
  }
}

TEST_F(Host, ReportsOfSeparateRunsMergeAndForeignOnesAreRefused) {
  qvsim::Coverage first(module(), map()), second(module(), map()), merged(module(), map());
  run("set RAW_06 = 2234\nrun 1 cycle\nexpect AI_01.VALID == TRUE\n", 100'000'000, {&first});
  run("set RAW_06 = 600\nrun 2 cycles\nexpect AI_01.VALID == FALSE\n", 100'000'000, {&second});
  std::string error;
  for (const qvsim::Coverage* c : {&first, &second}) {
    const auto parsed = qvsim::Coverage::parse_json(c->json(), error);
    ASSERT_TRUE(parsed) << error;
    ASSERT_TRUE(merged.merge(*parsed, error)) << error;
  }
  size_t total = 0;
  // The second run drives VALID to FALSE, which the first never did, so merging must shorten the
  // list.
  EXPECT_TRUE(missing_of(merged, "AI_01", total).size() < missing_of(first, "AI_01", total).size());
  // All three objects come from the same module and map, so index i is the same element in each
  // and the merged hit counts must be plain sums.
  for (size_t i = 0; i < merged.elements().size(); ++i)
    for (size_t k = 0; k < merged.elements()[i].seen.size(); ++k)
      ASSERT_EQ(merged.elements()[i].seen[k], first.elements()[i].seen[k] + second.elements()[i].seen[k]);
  // The same JSON parsed under an assertion above, so the dereference holds; dropping one element
  // makes the tables differ.
  auto foreign = *qvsim::Coverage::parse_json(first.json(), error);
  foreign.elements.pop_back();
  EXPECT_FALSE(merged.merge(foreign, error));
  EXPECT_NE(error.find("different programs"), std::string::npos) << error;
  // Well-formed JSON with the wrong format name is refused, as is text that is not JSON.
  EXPECT_FALSE(qvsim::Coverage::parse_json("{\"format\": \"something else\"}", error));
  EXPECT_FALSE(qvsim::Coverage::parse_json("not json", error));
}

}  // namespace
}  // namespace qvtest
