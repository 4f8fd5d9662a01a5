// Z_FS02_MEDIAN_R with its declared parameters (DIFF_WARN 25.0, DIFF_MAX
// 50.0, DIFF_TIME 1 s, SUBST_VALUE 1111.0), all channels valid unless a case
// says otherwise.
#include "blocks/median_r.h"

#include <algorithm>
#include <array>

#include "blocks/block_fixture.h"

namespace {

using qv::f;
using qv::real;
using qvtest::bits;
using qvtest::kNaN;
using qvtest::kSecond;

// Exercises a block that picks the middle of three values, or the mean of two when one channel is
// out of use, and falls back to SUBST_VALUE otherwise. Tests set inputs through values() and
// validity(), call run(), which moves the clock before it evaluates, and check the outputs with
// expect(). The delay timers live in the record, so a deviation has to be seen by one call before
// time counts: run() followed by run(kSecond) lands exactly on the one-second delay. Error reports
// are counted separately through errors() and add up over the whole test.
struct Median : qvtest::BlockFixture<qv::MedianR> {
  Median() {
    r.DIFF_WARN = real(25.0f), r.DIFF_MAX = real(50.0f), r.DIFF_TIME = qv::time_of(kSecond);
    r.SUBST_VALUE = real(1111.0f);
    r.VALID_1 = r.VALID_2 = r.VALID_3 = qv::kTrue;
  }
  void values(float v1, float v2, float v3) { r.VALUE_1 = real(v1), r.VALUE_2 = real(v2), r.VALUE_3 = real(v3); }
  void validity(bool a, bool b, bool c) { r.VALID_1.raw = a, r.VALID_2.raw = b, r.VALID_3.raw = c; }
  void expect(uint8_t status, float value, bool no_warn, const char* when) {
    EXPECT_EQ(r.STATUS, status) << when;
    // The mask 0x8C joins 0x80, 0x08 and 0x04, the states in which the substitute is given. Bit
    // 0x02 is left out on purpose: with one channel out of use the mean of the other two is still
    // valid.
    EXPECT_EQ(r.VALID.raw, (status & 0x8C) == 0 ? 1 : 0) << when;
    EXPECT_EQ(bits(f(r.VALUE)), bits(value)) << when << ": " << f(r.VALUE);
    EXPECT_EQ(r.NO_WARN.raw, no_warn ? 1 : 0) << when;
  }
};

TEST_F(Median, EveryOrderingGivesTheMiddleValue) {
  // The sets cover two equal values, three equal values and negative values. Their differences
  // stay below 25, so no warning can begin.
  for (std::array<float, 3> v : {std::array<float, 3>{10, 20, 30}, {5, 5, 9}, {7, 7, 7}, {-1, 0, -0.5f}}) {
    std::array<float, 3> p = v;
    // next_permutation starts from the order it is given and returns false after the last one, so
    // an unsorted start would skip orderings.
    std::sort(p.begin(), p.end());
    const float middle = p[1];
    // The check comes before the step, so the sorted order itself is tested too. Equal values
    // reduce the number of orderings: 5, 5, 9 has three and 7, 7, 7 has one.
    do {
      values(p[0], p[1], p[2]);
      run();
      expect(0, middle, true, "ordering");
    } while (std::next_permutation(p.begin(), p.end()));
  }
}

TEST_F(Median, TwoChannelsInUseGiveTheirMeanAndTheWarningBit) {
  validity(true, true, false);
  // Channel 3 holds 12, which would be the median of the three. The expected 15.0 shows that its
  // value is left out.
  values(10, 20, 12);
  run();
  expect(0x02, 15.0f, false, "channel 3 invalid");
}

TEST_F(Median, OneOrNoChannelInUse) {
  validity(true, false, false);
  values(10, 20, 12);
  run();
  expect(0x04, 1111.0f, false, "one valid");
  // One channel in use makes the divisor 1, so nothing is reported although the mean is not used.
  EXPECT_EQ(errors(), 0u);
  validity(false, false, false);
  run();
  run();
  expect(0x04, 1111.0f, false, "none valid");
  // With no channel in use the average divides by zero. The division rule gives +0.0 and reports
  // once per call, hence two reports for the two calls.
  EXPECT_EQ(bits(f(r.AVERAGE)), bits(0.0f));
  EXPECT_EQ(errors(), 2u);  // once per evaluation
}

TEST_F(Median, DeviatingChannelIsExcludedAfterTheDelayAndReadmittedAtOnce) {
  // Pairs 1-2 and 2-3 differ by 60 and 59, both over DIFF_MAX at 50, while pair 1-3 differs by 1.
  // That singles out channel 2.
  values(100, 160, 101);
  // The first call starts the timers; until they run out the median of all three, 101, is still
  // given.
  run();
  expect(0, 101.0f, true, "before the delay");
  run(kSecond - 1);
  expect(0, 101.0f, true, "one tick before the delay");
  run(1);
  expect(0x02, 100.5f, false, "channel 2 excluded");
  EXPECT_FALSE(r.USE_2);
  // Readmission has no delay. The first call with agreeing values brings channel 2 back, and the
  // median of 100, 100 and 101 is 100.
  values(100, 100, 101);
  run(kSecond);
  expect(0, 100.0f, true, "channel 2 back");
}

TEST_F(Median, AllChannelsDeviating) {
  // The pairs differ by 100, 100 and 200, so each channel deviates from both others and none is
  // left once the delay has run.
  values(0, 100, 200);
  run();
  expect(0, 100.0f, true, "first evaluation");
  run(kSecond);
  run(kSecond);
  expect(0x08, 1111.0f, false, "all deviate");
  // The first call still had three channels. The two calls after the delay have none in use and
  // report one division by zero each.
  EXPECT_EQ(errors(), 2u);
}

TEST_F(Median, CrossFailWithoutErrorReport) {
  // Channel 1 is invalid, but its value 100 still takes part in the comparisons. Channel 2 is 60
  // away from it and 59 from channel 3, so channel 2 is found deviating.
  validity(false, true, true);
  values(100, 160, 101);
  run();
  expect(0x02, 130.5f, false, "channels 2 and 3");
  run(kSecond);
  expect(0x0C, 1111.0f, false, "channel 2 deviates");
  EXPECT_TRUE(r.CROSS_FAIL);
  // Channel 3 is still in use, which keeps the divisor at 1, so this failure shows in STATUS
  // without an error report.
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Median, OnePairOverTheFaultThresholdExcludesNothing) {
  validity(true, true, false);
  values(0, 100, 50);
  // With the limit at 60 only pair 1-2 is over it, by differing by 100; the pairs with channel 3
  // differ by 50. A channel is excluded when both its pairs are over the limit, so even five times
  // the delay changes nothing.
  r.DIFF_MAX = real(60.0f);
  run();
  run(5 * kSecond);
  expect(0x02, 50.0f, false, "mean of channels 1 and 2");
}

TEST_F(Median, ThresholdsOutOfOrderOrEqual) {
  validity(true, true, false);
  values(10, 20, 12);
  r.DIFF_WARN = real(60.0f);
  run();
  // Bit 0x80 for the thresholds joins bit 0x02 for the invalid channel 3.
  expect(0x82, 1111.0f, false, "warn above max");
  r.DIFF_WARN = real(50.0f);
  run();
  expect(0x02, 15.0f, false, "equal thresholds");
  validity(true, true, true);
  // A difference of any size, even zero, reaches a threshold of 0.0. Equal thresholds are
  // accepted, so the result is 0x08 after the delay and not 0x80.
  r.DIFF_WARN = r.DIFF_MAX = real(0.0f);
  run();
  run(kSecond);
  expect(0x08, 1111.0f, false, "zero thresholds");
  EXPECT_EQ(errors(), 1u);
}

TEST_F(Median, NanNeverReachesAThreshold) {
  struct Case {
    int channel;
    float expected;  // NaN compared as NaN
  };
  // The result depends on where the NaN stands: in channel 1 it comes out as VALUE, in channels 2
  // and 3 the result is 10.0. STATUS stays 0 in all three cases, because a comparison with NaN is
  // false and no pair reaches a threshold.
  for (const Case c : {Case{1, kNaN}, Case{2, 10.0f}, Case{3, 10.0f}}) {
    values(10, 20, 30);
    (c.channel == 1 ? r.VALUE_1 : c.channel == 2 ? r.VALUE_2 : r.VALUE_3) = real(kNaN);
    run();
    // Twice the delay would be enough to exclude a channel if a comparison with NaN had counted as
    // reached.
    run(2 * kSecond);
    EXPECT_EQ(r.STATUS, 0) << c.channel;
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(f(r.VALUE))) << c.channel;
    } else {
      EXPECT_EQ(bits(f(r.VALUE)), bits(c.expected)) << c.channel;
    }
  }
  validity(true, true, false);
  values(kNaN, 20, 30);
  run();
  EXPECT_EQ(r.STATUS, 0x02);
  // The mean of NaN and 20 is NaN, and nothing in STATUS points to it beyond the bit for the
  // invalid channel.
  EXPECT_TRUE(std::isnan(f(r.VALUE)));
  // The order check is a comparison as well, so a NaN threshold does not count as out of order.
  r.DIFF_WARN = real(kNaN);
  run();
  EXPECT_EQ(r.STATUS & 0x80, 0);
}

TEST_F(Median, ThreeTermSumRoundsOnlyItsTotal) {
  values(1.0f, 0x1p-24f, 0x1p-24f);  // a REAL partial sum would round 1 + 2^-24 down to 1
  run();
  // The exact total 1 + 2^-23 is the next REAL above 1.0. Rounding after each addition would lose
  // both small terms and leave 1.0.
  EXPECT_EQ(bits(f(r.SUM)), bits(1.0f + 0x1p-23f));
}

TEST_F(Median, BoolInputBytesAreCountedAsTheyStand) {
  r.VALID_1.raw = 2;  // copied unchanged into the USINT count
  values(10, 20, 30);
  run();
  EXPECT_EQ(r.VALID_1_N.v, 2);
  // The count is 2 + 1 + 1 = 4 for three channels. USE_1_N below is 1, since the logic that
  // decides on use yields a clean 0 or 1.
  EXPECT_EQ(r.N_VALID.v, 4);
  EXPECT_TRUE(r.USE_1);
  EXPECT_EQ(r.USE_1_N, 1);
}

TEST_F(Median, OneEvaluationReportsItsElementListInOrder) {
  values(10, 20, 30);
  // Code and result offset per element, in execution order. The 71 elements go with 72 Exits and
  // 143 Enters, the same relation as in the other blocks' lists.
  const std::vector<qvtest::Element> want = {
      {900000, 0x04D}, {831000, 0x088}, {870000, 0x12C}, {831000, 0x080}, {900000, 0x04C}, {831000, 0x090},
      {870000, 0x12D}, {831000, 0x08C}, {846000, 0x14C}, {876000, 0x05C}, {867000, 0x142}, {861000, 0x104},
      {846000, 0x150}, {876000, 0x064}, {867000, 0x141}, {861000, 0x098}, {846000, 0x154}, {876000, 0x06C},
      {867000, 0x144}, {861000, 0x0BC}, {837000, 0x057}, {870000, 0x048}, {816000, 0x07D}, {867000, 0x054},
      {861000, 0x158}, {915000, 0x13A}, {915000, 0x138}, {867000, 0x143}, {861000, 0x17C}, {864000, 0x039},
      {864000, 0x03C}, {831000, 0x070}, {891000, 0x040}, {915000, 0x135}, {918000, 0x145}, {894000, 0x1A0},
      {867000, 0x140}, {861000, 0x0E0}, {864000, 0x1A1}, {864000, 0x038}, {831000, 0x128}, {891000, 0x050},
      {864000, 0x037}, {864000, 0x03D}, {831000, 0x060}, {906000, 0x094}, {891000, 0x044}, {921000, 0x148},
      {897000, 0x04B}, {909000, 0x130}, {849000, 0x13C}, {831000, 0x078}, {897000, 0x04A}, {912000, 0x134},
      {816000, 0x07E}, {915000, 0x136}, {915000, 0x139}, {915000, 0x137}, {918000, 0x146}, {894000, 0x049},
      {888000, 0x03B}, {855000, 0x056}, {816000, 0x074}, {855000, 0x058}, {816000, 0x07C}, {903000, 0x055},
      {873000, 0x059}, {840000, 0x084}, {831000, 0x068}, {864000, 0x03A}, {888000, 0x03E}};
  expect_reports(143u, 72u, want);
}

// Each pair's two comparisons at their thresholds (warning 25.0, fault 50.0)
// and one REAL step either side: "at least" reaches, just below does not.
struct PairCase {
  const char* name;
  float v1, v2, v3;
  bool warn_12, warn_13, warn_23, fault_12, fault_13, fault_23;
};

// Built on the plain block fixture and not on Median, so the test body has to set the parameters
// itself.
class MedianPairs : public qvtest::BlockFixture<qv::MedianR>, public ::testing::WithParamInterface<PairCase> {};

TEST_P(MedianPairs, ReachTheirThresholdsAtEquality) {
  r.DIFF_WARN = real(25.0f), r.DIFF_MAX = real(50.0f), r.DIFF_TIME = qv::time_of(kSecond);
  r.SUBST_VALUE = real(1111.0f);
  r.VALID_1 = r.VALID_2 = r.VALID_3 = qv::kTrue;
  const PairCase& c = GetParam();
  r.VALUE_1 = real(c.v1), r.VALUE_2 = real(c.v2), r.VALUE_3 = real(c.v3);
  run();
  // The comparison results follow the inputs in the same call; the delay affects just the timer
  // outputs checked after the second call.
  EXPECT_EQ(r.WARN_DIFF_12.raw, c.warn_12);
  EXPECT_EQ(r.WARN_DIFF_13.raw, c.warn_13);
  EXPECT_EQ(r.WARN_DIFF_23.raw, c.warn_23);
  EXPECT_EQ(r.FAULT_DIFF_12.raw, c.fault_12);
  EXPECT_EQ(r.FAULT_DIFF_13.raw, c.fault_13);
  EXPECT_EQ(r.FAULT_DIFF_23.raw, c.fault_23);
  // A warning on its own, once its delay has run: NO_WARN falls, the value stays valid.
  run(kSecond);
  const bool any_warn = c.warn_12 || c.warn_13 || c.warn_23;
  EXPECT_EQ(r.TON_WARN_12.Q.raw, c.warn_12);
  EXPECT_EQ(r.TON_WARN_13.Q.raw, c.warn_13);
  EXPECT_EQ(r.TON_WARN_23.Q.raw, c.warn_23);
  EXPECT_EQ(r.WARN_ANY.raw, any_warn);
  EXPECT_EQ(r.NO_WARN.raw, any_warn ? 0 : 1);
}

constexpr float kBelow25 = 24.999998f;  // the REAL just below 25.0
constexpr float kAbove25 = 25.000002f;  // and just above
constexpr float kBelow50 = 49.999996f;

// The third value sits midway, so that in the 25 rows the other two pairs differ by about 12.5 and
// stay quiet. In the 50 rows midway is 25, which puts those pairs at the warning threshold:
// Fault12At sets all three warnings, while Fault12Below loses warning 2-3, as 49.999996 - 25 is
// just under 25.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, MedianPairs,
    ::testing::Values(
        PairCase{"Warn12At", 0, 25, 12.5f, true, false, false, false, false, false},
        PairCase{"Warn12Below", 0, kBelow25, 12.5f, false, false, false, false, false, false},
        PairCase{"Warn12Above", 0, kAbove25, 12.5f, true, false, false, false, false, false},
        PairCase{"Warn13At", 0, 12.5f, 25, false, true, false, false, false, false},
        PairCase{"Warn13Below", 0, 12.5f, kBelow25, false, false, false, false, false, false},
        PairCase{"Warn23At", 12.5f, 0, 25, false, false, true, false, false, false},
        PairCase{"Warn23Below", 12.5f, 0, kBelow25, false, false, false, false, false, false},
        PairCase{"Fault12At", 0, 50, 25, true, true, true, true, false, false},
        PairCase{"Fault12Below", 0, kBelow50, 25, true, true, false, false, false, false},
        PairCase{"Fault13At", 0, 25, 50, true, true, true, false, true, false},
        PairCase{"Fault13Below", 0, 25, kBelow50, true, true, false, false, false, false},
        PairCase{"Fault23At", 25, 0, 50, true, true, true, false, false, true},
        PairCase{"Fault23Below", 25, 0, kBelow50, true, false, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each channel in turn deviates from both others: after the delay it is out,
// and the other two give their mean, 0.5, with the warning bit.
TEST_F(Median, EachChannelIsExcludedInTurn) {
  for (int channel = 1; channel <= 3; ++channel) {
    // A fresh record clears the timers left by the previous turn. It also clears the parameters,
    // which the fixture constructor set once, so they are written again.
    r = qv::MedianR{};
    r.DIFF_WARN = real(25.0f), r.DIFF_MAX = real(50.0f), r.DIFF_TIME = qv::time_of(kSecond);
    r.SUBST_VALUE = real(1111.0f);
    validity(true, true, true);
    const float far = 100.0f;
    // The deviating channel holds 100 and the other two hold 0 and 1 in some order, so their mean
    // is 0.5 in each turn.
    values(channel == 1 ? far : 0.0f, channel == 2 ? far : channel == 1 ? 0.0f : 1.0f, channel == 3 ? far : 1.0f);
    run();
    run(kSecond);
    expect(0x02, 0.5f, false, "one channel out");
    EXPECT_EQ(r.USE_1.raw, channel != 1) << channel;
    EXPECT_EQ(r.USE_2.raw, channel != 2) << channel;
    EXPECT_EQ(r.USE_3.raw, channel != 3) << channel;
    EXPECT_EQ(r.DEV_1.raw, channel == 1) << channel;
    EXPECT_EQ(r.DEV_2.raw, channel == 2) << channel;
    EXPECT_EQ(r.DEV_3.raw, channel == 3) << channel;
  }
}

// Channel 1 deviates only once both its fault timers (pairs 1-2 and 1-3)
// have run: here pair 1-3 starts half a second after pair 1-2.
TEST_F(Median, AChannelIsExcludedWhenTheLaterOfItsTwoTimersRunsOut) {
  values(0, 50, 25);  // only pair 1-2 at DIFF_MAX
  run();
  values(-30, 50, 25);  // now pair 1-3 too (55), pair 2-3 still below (25)
  // The clock moves before the evaluation, so pair 1-3 is first seen at 0.5 s and its timer runs
  // out at 1.5 s, while pair 1-2 runs out at 1.0 s.
  run(kSecond / 2);
  run(kSecond / 2);
  EXPECT_TRUE(r.TON_FAULT_12.Q);
  EXPECT_FALSE(r.TON_FAULT_13.Q);
  EXPECT_TRUE(r.USE_1) << "pair 1-2 alone has run out";
  run(kSecond / 2 - 1);
  EXPECT_TRUE(r.USE_1) << "one tick before pair 1-3 runs out";
  run(1);
  EXPECT_FALSE(r.USE_1);
  // Pair 2-3 differs by 25, below DIFF_MAX, so channel 2 stays in use and the mean of 50 and 25 is
  // given.
  expect(0x02, 37.5f, false, "channels 2 and 3");
}

}  // namespace
