// What the outputs write: the CSV trace row by row (any length, quoted),
// one chart per scenario, the breakpoint view of a timer.
#include <fstream>
#include <sstream>

#include "breakpoint_view.h"
#include "csv_trace.h"
#include "host_fixture.h"
#include "svg_chart.h"

namespace qvtest {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(CsvField, QuotesAsRfc4180Says) {
  EXPECT_EQ(qvsim::csv_field("plain/path.qvs"), "plain/path.qvs");
  EXPECT_EQ(qvsim::csv_field("a,b.qvs"), "\"a,b.qvs\"");
  EXPECT_EQ(qvsim::csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(qvsim::csv_field("two\nlines"), "\"two\nlines\"");
}

TEST_F(Host, EveryTraceRowIsWholeWhateverThePathsLength) {
  // A folder name of 120 characters with a comma in it.
  const std::string folder = std::string(60, 'x') + "," + std::string(59, 'y');
  std::filesystem::create_directories(dir_ / folder);
  const std::string csv = (dir_ / "trace.csv").string();
  qvsim::CsvTrace trace(module(), {&var("OO2_1.VALUE"), &var("OO2_1.STATUS"), &var("AI_01.VALID")});
  std::string error;
  ASSERT_TRUE(trace.open(csv, error)) << error;
  const std::string scenario = folder + "/s.qvs";
  // The fixture's run writes scenario.qvs into the test folder; this one
  // lives deeper, so read it the same way through a nested name.
  file(scenario, "set RAW_06 = 2234\nset RAW_02 = 2274\nrun 8.1s\nexpect OO2_1.STATUS == 16#08\n");
  std::vector<std::string> errors;
  const auto s = qvsim::parse_scenario((dir_ / scenario).string(), map(), {}, errors);
  ASSERT_TRUE(s) << errors.front();
  {
    qvsim::Dispatcher dispatcher(module());
    qvsim::Runner runner(module(), map(), dispatcher, {});
    dispatcher.subscribe(&trace);
    EXPECT_EQ(runner.run(*s).failures, 0u);
  }
  ASSERT_TRUE(trace.close(error)) << error;
  const auto rows = lines(slurp(csv));
  ASSERT_EQ(rows.size(), 82u);
  EXPECT_EQ(rows[0], "scenario,time_s,OO2_1.VALUE,OO2_1.STATUS,AI_01.VALID");
  const std::string quoted = "\"" + (dir_ / scenario).string() + "\"";
  EXPECT_EQ(rows[1], quoted + ",0.1,50.671593,0,1");
  EXPECT_EQ(rows[81], quoted + ",8.1,1111,8,1");
}

TEST_F(Host, EachScenarioGetsItsOwnChartAndTimeAxis) {
  qvsim::SvgChart chart(module(), {&var("OO2_1.VALUE"), &var("OO2_1.STATUS")});
  run("set RAW_06 = 2234\nrun 2s\nexpect AI_01.VALID == TRUE\n", 100'000'000, {&chart});
  run("set RAW_06 = 2234\nrun 9s\nexpect AI_01.VALID == TRUE\n", 100'000'000, {&chart});
  std::string error;
  const std::string path = (dir_ / "chart.svg").string();
  ASSERT_TRUE(chart.write(path, error)) << error;
  const std::string svg = slurp(path);
  size_t charts = 0;
  for (size_t at = svg.find("<g>"); at != std::string::npos; at = svg.find("<g>", at + 1)) ++charts;
  EXPECT_EQ(charts, 2u);
  // Each chart's time axis has round ticks up to its own end: 0.5 s apart
  // over 2 s, 2 s apart over 9 s.
  const size_t second = svg.find("<g>", svg.find("<g>") + 1);
  const std::string a = svg.substr(0, second), b = svg.substr(second);
  EXPECT_NE(a.find("text-anchor=\"middle\">1.5</text>"), std::string::npos);
  EXPECT_NE(a.find("text-anchor=\"middle\">2</text>"), std::string::npos);
  EXPECT_EQ(a.find("text-anchor=\"middle\">4</text>"), std::string::npos);
  EXPECT_NE(b.find("text-anchor=\"middle\">8</text>"), std::string::npos);
  EXPECT_EQ(b.find("text-anchor=\"middle\">1.5</text>"), std::string::npos);
}

// Time never runs backwards within a trace segment: a restore starts one.
TEST_F(Host, ARestoreStartsANewTraceSegment) {
  const std::string csv = (dir_ / "segments.csv").string();
  qvsim::CsvTrace trace(module(), {&var("OO2_1.STATUS")});
  std::string error;
  ASSERT_TRUE(trace.open(csv, error)) << error;
  run("set RAW_06 = 2234\nrun 2 cycles\nsnapshot a\nrun 1 cycle\nrestore a\nrun 2 cycles\nexpect AI_01.VALID == TRUE\n",
      100'000'000, {&trace});
  ASSERT_TRUE(trace.close(error)) << error;
  const auto rows = lines(slurp(csv));
  ASSERT_EQ(rows.size(), 6u);
  const std::string path = (dir_ / "scenario.qvs").string();
  EXPECT_EQ(rows[3], path + ",0.3,4");
  EXPECT_EQ(rows[4], path + " (segment 2),0.3,4");
  EXPECT_EQ(rows[5], path + " (segment 2),0.4,4");
}

// A one-cycle spike in an hour (36000 cycles, far more than the chart keeps
// buckets for) still reaches the chart: each bucket keeps its extremes.
TEST_F(Host, AChartOfALongRunKeepsAOneCycleSpike) {
  qvsim::SvgChart chart(module(), {&var("AI_01.VALUE")});
  run("set RAW_06 = 2234\nrun 1777s\nset RAW_06 = 669\nrun 1 cycle\nset RAW_06 = 2234\nrun 1822.9s\n"
      "expect AI_01.VALID == TRUE\n", 100'000'000, {&chart});
  std::string error;
  const std::string path = (dir_ / "spike.svg").string();
  ASSERT_TRUE(chart.write(path, error)) << error;
  const std::string svg = slurp(path);
  EXPECT_NE(svg.find("text-anchor=\"end\">1111</text>"), std::string::npos);  // the top of the value axis
  const size_t points = svg.find("points=\"");
  ASSERT_NE(points, std::string::npos);
  EXPECT_NE(svg.find(",30 ", points), std::string::npos) << "no point at the top of the panel";  // the panel starts at y 30
  EXPECT_LT(svg.size(), 100000u);
}

TEST_F(Host, TheBreakpointViewShowsWhatATimerLeft) {
  Captured out(dir_ / "view.txt");
  qvsim::BreakpointView view(module(), map(), 3, 3, out.file());
  // The discrepancy starts both timers at cycle 1; at cycle 3 they have run 0.2 s.
  run("set RAW_06 = 2234\nset RAW_02 = 2274\nrun 3 cycles\nexpect OO2_1.VALID == TRUE\n", 100'000'000, {&view});
  const std::string text = out.text();
  EXPECT_NE(text.find("-- cycle 3, t = 0.300 s --"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("TON            OO2_1.TON_FAULT Q = FALSE, ET = 0.2s (238636 ticks)"), std::string::npos);
  EXPECT_EQ(text.find("-- cycle 2"), std::string::npos);
}

}  // namespace
}  // namespace qvtest
