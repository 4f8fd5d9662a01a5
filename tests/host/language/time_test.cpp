// Simulated time and the runtime clock: exact across period changes, and
// durations that are not whole cycles refused before anything runs.
#include "host_fixture.h"
#include "qv32/qvbifoff_host.h"
#include "values.h"

namespace qvtest {
namespace {

using namespace std::string_literals;

// Feeds short scenario texts to the Host fixture, either to run or only to parse, and compares
// clock, failure counts and error texts with values worked out by hand. Scenario durations are
// decimal times that must fill whole cycles, while the clock counts 1193182 ticks a second, so
// most cases turn on where a fraction is dropped. Other tests call the duration and value parsers
// directly, without a scenario.
struct ClockCase {
  const char* name;
  const char* scenario;
  int64_t ticks;  // the runtime clock after the scenario, worked out by hand
};

class Clock : public Host, public ::testing::WithParamInterface<ClockCase> {};

// 1 s is 1193182 ticks; 0.3 s alone would be 357954.6 ticks, 0.7 s 835227.4.
TEST_P(Clock, IsTheStartPlusTheFloorOfTheElapsedTime) {
  const HostRun r = run(GetParam().scenario);
  ASSERT_TRUE(r.parsed) << r.errors_text();
  // The fraction is dropped once, from the total. For 0.3 s plus 0.7 s, flooring each part would
  // give 357954 + 835227 = 1193181, one tick short of the expected 1193182.
  EXPECT_EQ(qvbif_clock_now(), GetParam().ticks);
}

// The case name becomes part of the test's name, so it has to be unique here and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    PeriodChanges, Clock,
    ::testing::Values(ClockCase{"OnePeriod", "run 8s\n", 9545456},
                      ClockCase{"ThreeHundredThenHundred", "period 300ms\nrun 1 cycle\nperiod 100ms\nrun 7 cycles\n", 1193182},
                      ClockCase{"ManyChanges", "period 300ms\nrun 1 cycle\nperiod 700ms\nrun 1 cycle\nperiod 300ms\nrun 1 cycle\n"
                                               "period 700ms\nrun 1 cycle\nperiod 300ms\nrun 1 cycle\nperiod 700ms\nrun 1 cycle\n"
                                               "period 300ms\nrun 1 cycle\nperiod 700ms\nrun 1 cycle\n", 4772728},
                      ClockCase{"OddPeriod", "period 7ms\nrun 3 cycles\n", 25056}),  // 0.021 s = 25056.822 ticks
    [](const auto& info) { return std::string(info.param.name); });

// The pair's fault delay (T#8s) ends at the same cycle whatever periods led
// up to it: 8.1 s is the first cycle with 8 s of discrepancy behind it.
TEST_F(Host, ADelayEndsAtTheSameTimeAcrossPeriodChanges) {
  const std::string start = "set RAW_06 = 2234\nset RAW_02 = 2274\n";
  // Both prefixes run one cycle and leave the period at 100ms, so 7.9s is then 79 cycles and 0.1s
  // is the one that completes the 8 s. At 300ms the 7.9s would be refused.
  for (const std::string& periods : {"run 1 cycle\n"s, "period 300ms\nrun 1 cycle\nperiod 100ms\n"s}) {
    const HostRun r = run(start + periods + "run 7.9s\nexpect OO2_1.STATUS == 16#00\nrun 0.1s\nexpect OO2_1.STATUS == 16#08\n");
    ASSERT_TRUE(r.parsed) << r.errors_text();
    EXPECT_EQ(r.result.failures, 0u) << periods << r.output;
  }
}

TEST_F(Host, DurationsThatAreNotWholeCyclesAreRefusedWithTheNearestOnes) {
  // Only parsed, because the point is that reading goes on after an error and reports every bad
  // line, each judged by the period in force there.
  const HostRun r = parse(
      "run 50ms\n"
      "wait OO2_1.VALID == TRUE within 250ms\n"
      "period 300ms\n"
      "run 7.9s\n"
      "hold OO2_1.VALID == TRUE for 100ms\n"
      "period 1s\n"
      "wait OO2_1.VALID == TRUE between 500ms and 2s\n"
      "ramp RAW_06 from 0 to 10 over 1.5s\n"
      "run 3s\n");
  EXPECT_FALSE(r.parsed);
  const std::string e = r.errors_text();
  // Only one suggestion here, since the multiple below 50ms would be zero cycles.
  EXPECT_NE(e.find(":1: run 50ms is not a whole number of cycles at a period of 100ms; write 100ms (1 cycle)"), std::string::npos) << e;
  EXPECT_NE(e.find(":2: within 250ms is not a whole number of cycles at a period of 100ms; write 200ms (2 cycles) or 300ms (3 cycles)"), std::string::npos) << e;
  EXPECT_NE(e.find(":4: run 7.9s is not a whole number of cycles at a period of 300ms; write 7.8s (26 cycles) or 8.1s (27 cycles)"), std::string::npos) << e;
  EXPECT_NE(e.find(":5: for 100ms"), std::string::npos) << e;
  EXPECT_NE(e.find(":7: between 500ms"), std::string::npos) << e;
  EXPECT_NE(e.find(":8: over 1.5s"), std::string::npos) << e;
  EXPECT_EQ(e.find(":9:"), std::string::npos) << e;
  EXPECT_EQ(r.errors.size(), 6u) << e;
}

TEST_F(Host, TheStartingPeriodComesFromTheCommandLine) {
  // The second argument is the period in nanoseconds: at 1 s, 100ms is a tenth of a cycle and 2s
  // is two cycles.
  EXPECT_FALSE(parse("run 100ms\n", 1'000'000'000).parsed);
  EXPECT_TRUE(parse("run 2s\n", 1'000'000'000).parsed);
}

struct Literal {
  const char* text;
  int64_t ns;  // -1: refused
};

// The refused literals include one finer than a nanosecond and one too large: 99999999999h is
// about 3.6e23 ns, beyond 64 bits.
TEST(Durations, IecLiteralsInAnyCaseExactToTheNanosecond) {
  const Literal cases[] = {
      {"8s", 8'000'000'000},      {"T#8S", 8'000'000'000},   {"t#1m30s", 90'000'000'000},
      {"TIME#500ms", 500'000'000}, {"time#1h2m3s4ms", 3'723'004'000'000}, {"7.9s", 7'900'000'000},
      {"1.5min", 90'000'000'000}, {"250us", 250'000},        {"1d", 86'400'000'000'000},
      {"0.1ns", -1},              {"8", -1},                 {"s", -1},
      {"1.5.2s", -1},             {"99999999999h", -1},      {"T#", -1},
  };
  for (const Literal& c : cases) {
    const auto ns = qvsim::parse_duration_ns(c.text);
    if (c.ns < 0) EXPECT_FALSE(ns) << c.text;
    else EXPECT_EQ(ns.value_or(-1), c.ns) << c.text;
  }
}

TEST(Durations, ATimeValueIsAWholeNumberOfTicksOrRefused) {
  std::string error;
  EXPECT_EQ(qvsim::parse_value("T#8s", qvsim::VarType::Time, error)->raw, 9545456u);
  EXPECT_EQ(qvsim::parse_value("119318ticks", qvsim::VarType::Time, error)->raw, 119318u);
  EXPECT_FALSE(qvsim::parse_value("100ms", qvsim::VarType::Time, error));  // 119318.2 ticks
  EXPECT_NE(error.find("119318ticks or 119319ticks"), std::string::npos) << error;
}

// TIME is 64 bits and does not wrap: a delay runs the same across the carry
// from the clock's low half into its high half (2^31, 2^32) and near the top.
TEST_F(Host, DelaysRunTheSameWhereverTheClockStarts) {
  // Starting 5 s below a carry puts the carry inside the 8 s delay.
  const int64_t five_seconds = 5 * 1193182;
  for (const int64_t start : {int64_t{0}, (int64_t{1} << 31) - five_seconds, (int64_t{1} << 32) - five_seconds,
                              (int64_t{1} << 32) + 3, INT64_MAX - 20 * 1193182}) {
    // Equal bounds pin the status to exactly 8 s after the first cycle, neither earlier nor later.
    const HostRun r = run("clock start " + std::to_string(start) + " ticks\nset RAW_06 = 2234\nset RAW_02 = 2274\n"
                          "run 1 cycle\nwait OO2_1.STATUS == 16#08 between 8s and 8s\n");
    ASSERT_TRUE(r.parsed) << r.errors_text();
    EXPECT_EQ(r.result.failures, 0u) << start << "\n" << r.output;
    EXPECT_EQ(qvbif_clock_now(), start + 9664774) << start;  // 8.1 s = 9664774.2 ticks
  }
}

TEST_F(Host, AClockThatWouldPassTheLargestTimeIsRefused) {
  // This start leaves 807 ticks below the largest 64-bit value, and 1s needs 1193182. The error
  // belongs to the run, not to the start itself.
  const HostRun top = parse("clock start 9223372036854775000 ticks\nrun 1s\n");
  ASSERT_EQ(top.errors.size(), 1u) << top.errors_text();
  EXPECT_NE(top.errors[0].find(":2: here the runtime clock could pass the largest TIME"), std::string::npos);
  const HostRun late = parse("run 1s\nclock start 5 ticks\n");
  ASSERT_EQ(late.errors.size(), 1u);
  EXPECT_NE(late.errors[0].find(":2: the clock can be started only before time passes"), std::string::npos);
  // 2^63, one more than a signed 64-bit clock can hold.
  EXPECT_FALSE(parse("clock start 9223372036854775808 ticks\n").parsed);
  EXPECT_FALSE(parse("clock start -1 ticks\n").parsed);
}

TEST_F(Host, AZeroPeriodIsRefused) {
  const HostRun r = parse("period 0s\n");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("the period is at least 1ms"), std::string::npos) << r.errors[0];
}

}  // namespace
}  // namespace qvtest
