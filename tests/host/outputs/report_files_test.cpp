// The report files' own edges: a trace whose data did not reach its file
// names that file, and closing it again changes nothing; a JUnit suite
// carries only the run properties that are known, never one with no value,
// and a case's note as its output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "csv_trace.h"
#include "host_fixture.h"
#include "junit_report.h"

namespace qvtest {
namespace {

TEST_F(Host, ATraceThatCouldNotBeWrittenNamesItsFileAndClosesOnce) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  qvsim::CsvTrace trace(module(), {&var("OO2_1.STATUS")});
  std::string error;
  ASSERT_TRUE(trace.open("/dev/full", error)) << error;  // the header waits in the buffer
  EXPECT_FALSE(trace.close(error));
  EXPECT_EQ(error, "could not write all of the trace /dev/full");
  error.clear();
  EXPECT_TRUE(trace.close(error));  // already closed: nothing more to lose
  EXPECT_EQ(error, "");
}

TEST_F(Host, AJunitSuiteHoldsOnlyTheRunPropertiesThatAreKnown) {
  // No shard, no module hash: those two are left out, the others are written.
  qvsim::JunitReport junit(qvsim::RunIdentity{"qvsim run a.qvs", "", "PROG", "1.0", "m.so", "", "m.vars", "1.1.0",
                                              "2026-01-02T03:04:05", "h"});
  qvsim::Scenario s;
  s.path = "a.qvs";
  junit.on_scenario_start(s);
  qvsim::ScenarioResult halted;
  halted.path = "a.qvs";
  halted.outcome = qvsim::Outcome::Halted;
  halted.note = "halted at DIV REAL on OO2_1.AVERAGE, cycle 1";
  junit.on_scenario_end(halted);
  std::string error;
  const std::string path = (dir_ / "properties.xml").string();
  ASSERT_TRUE(junit.write(path, error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string xml = all.str();
  EXPECT_NE(xml.find("<property name=\"program\" value=\"PROG\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<property name=\"variable map\" value=\"m.vars\"/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("name=\"shard\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("name=\"module sha256\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("value=\"\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<system-out>halted at DIV REAL on OO2_1.AVERAGE, cycle 1</system-out>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace qvtest
