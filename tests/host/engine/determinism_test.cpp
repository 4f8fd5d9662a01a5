// The same scenario gives the same instance data after every cycle, timer
// records included, and the same trace: run twice, and with the debug gate
// open all the way, each way the host keeps it open (every report followed,
// only tracked for --gate-open, only the Exits for coverage, only the
// entries for a breakpoint that never stops).
#include <fstream>
#include <sstream>

#include "break_at.h"
#include "coverage.h"
#include "csv_trace.h"
#include "host_fixture.h"
#include "open_gate.h"

namespace qvtest {
namespace {

struct Images : qvsim::Listener {
  const qvsim::LoadedModule& module;
  bool open_gate;
  std::vector<std::vector<uint8_t>> after_cycle;
  Images(const qvsim::LoadedModule& m, bool open) : module(m), open_gate(open) {}
  bool wants_reports(uint64_t) const override { return open_gate; }
  void on_cycle_end(const qvsim::Where&) override {
    const auto* data = static_cast<const uint8_t*>(module.entry()->instanceData);
    after_cycle.emplace_back(data, data + module.entry()->instanceSize);
  }
};

TEST_F(Host, RunsAreByteIdenticalTwiceAndWithTheGateOpen) {
  const char* shipped[] = {"pair_discrepancy.qvs", "median_exclusion.qvs", "drift_switching_time.qvs",
                           "redundant_priority.qvs"};
  std::vector<qvsim::Scenario> scenarios;
  for (const char* name : shipped) {
    std::vector<std::string> errors;
    auto s = qvsim::parse_scenario(std::string(QV_SCENARIO_DIR) + "/" + name, map(), {}, errors);
    ASSERT_TRUE(s) << name;
    scenarios.push_back(std::move(*s));
  }
  enum Way { kClosed, kFollowed, kTracked, kCoverage, kBreakpoint };
  auto run_all = [&](Way way, const std::string& csv) {
    Images images(module(), way == kFollowed);
    qvsim::CsvTrace trace(module(), {&var("OO2_1.VALUE"), &var("MED_1.VALUE"), &var("OO2_1.TON_FAULT.Q"), &var("RED_1.CH_STATE")});
    std::string error;
    EXPECT_TRUE(trace.open(csv, error)) << error;
    {
      qvsim::Dispatcher dispatcher(module());
      qvsim::Runner runner(module(), map(), dispatcher, {});
      qvsim::OpenGate open;
      qvsim::Coverage coverage(module(), map());
      qvsim::BreakTarget never;  // a block entry where no block starts
      never.offset = 1, never.block = true;
      qvsim::BreakAt breakpoint(module(), map(), runner, never, stdout);
      dispatcher.subscribe(&images);
      dispatcher.subscribe(&trace);
      if (way == kTracked) dispatcher.subscribe(&open);
      if (way == kCoverage) dispatcher.subscribe(&coverage);
      if (way == kBreakpoint) dispatcher.subscribe(&breakpoint);
      for (const auto& s : scenarios) {
        const auto r = runner.run(s);
        EXPECT_EQ(r.failures, 0u) << s.path;
        EXPECT_NE(r.outcome, qvsim::Outcome::Halted) << s.path;
      }
    }
    EXPECT_TRUE(trace.close(error)) << error;
    std::ifstream in(csv, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::make_pair(images.after_cycle, text.str());
  };
  const auto first = run_all(kClosed, (dir_ / "first.csv").string());
  const auto second = run_all(kClosed, (dir_ / "second.csv").string());
  ASSERT_EQ(first.first.size(), 82u + 82u + 111u + 4u);
  ASSERT_EQ(first.first, second.first);
  for (Way way : {kFollowed, kTracked, kCoverage, kBreakpoint}) {
    const auto open = run_all(way, (dir_ / ("open" + std::to_string(way) + ".csv")).string());
    ASSERT_EQ(open.first.size(), first.first.size());
    for (size_t i = 0; i < first.first.size(); ++i)
      ASSERT_EQ(first.first[i], open.first[i]) << "cycle " << i << " of the run, gate open, way " << way;
    EXPECT_EQ(first.second, open.second) << "way " << way;
  }
  EXPECT_EQ(first.second, second.second);
}

}  // namespace
}  // namespace qvtest
