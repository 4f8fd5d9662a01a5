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
    EXPECT_EQ(r.VALID.raw, (status & 0x8C) == 0 ? 1 : 0) << when;
    EXPECT_EQ(bits(f(r.VALUE)), bits(value)) << when << ": " << f(r.VALUE);
    EXPECT_EQ(r.NO_WARN.raw, no_warn ? 1 : 0) << when;
  }
};

TEST_F(Median, EveryOrderingGivesTheMiddleValue) {
  for (std::array<float, 3> v : {std::array<float, 3>{10, 20, 30}, {5, 5, 9}, {7, 7, 7}, {-1, 0, -0.5f}}) {
    std::array<float, 3> p = v;
    std::sort(p.begin(), p.end());
    const float middle = p[1];
    do {
      values(p[0], p[1], p[2]);
      run();
      expect(0, middle, true, "ordering");
    } while (std::next_permutation(p.begin(), p.end()));
  }
}

TEST_F(Median, TwoChannelsInUseGiveTheirMeanAndTheWarningBit) {
  validity(true, true, false);
  values(10, 20, 12);
  run();
  expect(0x02, 15.0f, false, "channel 3 invalid");
}

TEST_F(Median, OneOrNoChannelInUse) {
  validity(true, false, false);
  values(10, 20, 12);
  run();
  expect(0x04, 1111.0f, false, "one valid");
  EXPECT_EQ(errors(), 0u);
  validity(false, false, false);
  run();
  run();
  expect(0x04, 1111.0f, false, "none valid");
  EXPECT_EQ(bits(f(r.AVERAGE)), bits(0.0f));
  EXPECT_EQ(errors(), 2u);  // once per evaluation
}

TEST_F(Median, DeviatingChannelIsExcludedAfterTheDelayAndReadmittedAtOnce) {
  values(100, 160, 101);
  run();
  expect(0, 101.0f, true, "before the delay");
  run(kSecond - 1);
  expect(0, 101.0f, true, "one tick before the delay");
  run(1);
  expect(0x02, 100.5f, false, "channel 2 excluded");
  EXPECT_FALSE(r.USE_2);
  values(100, 100, 101);
  run(kSecond);
  expect(0, 100.0f, true, "channel 2 back");
}

TEST_F(Median, AllChannelsDeviating) {
  values(0, 100, 200);
  run();
  expect(0, 100.0f, true, "first evaluation");
  run(kSecond);
  run(kSecond);
  expect(0x08, 1111.0f, false, "all deviate");
  EXPECT_EQ(errors(), 2u);
}

TEST_F(Median, CrossFailWithoutErrorReport) {
  validity(false, true, true);
  values(100, 160, 101);
  run();
  expect(0x02, 130.5f, false, "channels 2 and 3");
  run(kSecond);
  expect(0x0C, 1111.0f, false, "channel 2 deviates");
  EXPECT_TRUE(r.CROSS_FAIL);
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Median, OnePairOverTheFaultThresholdExcludesNothing) {
  validity(true, true, false);
  values(0, 100, 50);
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
  expect(0x82, 1111.0f, false, "warn above max");
  r.DIFF_WARN = real(50.0f);
  run();
  expect(0x02, 15.0f, false, "equal thresholds");
  validity(true, true, true);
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
  for (const Case c : {Case{1, kNaN}, Case{2, 10.0f}, Case{3, 10.0f}}) {
    values(10, 20, 30);
    (c.channel == 1 ? r.VALUE_1 : c.channel == 2 ? r.VALUE_2 : r.VALUE_3) = real(kNaN);
    run();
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
  EXPECT_TRUE(std::isnan(f(r.VALUE)));
  r.DIFF_WARN = real(kNaN);
  run();
  EXPECT_EQ(r.STATUS & 0x80, 0);
}

TEST_F(Median, ThreeTermSumRoundsOnlyItsTotal) {
  values(1.0f, 0x1p-24f, 0x1p-24f);  // a REAL partial sum would round 1 + 2^-24 down to 1
  run();
  EXPECT_EQ(bits(f(r.SUM)), bits(1.0f + 0x1p-23f));
}

TEST_F(Median, BoolInputBytesAreCountedAsTheyStand) {
  r.VALID_1.raw = 2;  // copied unchanged into the USINT count
  values(10, 20, 30);
  run();
  EXPECT_EQ(r.VALID_1_N.v, 2);
  EXPECT_EQ(r.N_VALID.v, 4);
  EXPECT_TRUE(r.USE_1);
  EXPECT_EQ(r.USE_1_N, 1);
}

TEST_F(Median, OneEvaluationReportsItsElementListInOrder) {
  values(10, 20, 30);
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

}  // namespace
