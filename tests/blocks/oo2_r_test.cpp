// Z_FS01_1oo2_R with the parameters the program writes, on a virtual clock
// stepped one second per call.
#include "blocks/oo2_r.h"

#include "blocks/block_fixture.h"

namespace {

using qv::f;
using qv::real;
using qvtest::bits;
using qvtest::kSecond;

// Exercises a block that averages two channels and watches their discrepancy against a warning and
// a fault threshold, each with an 8 s delay. Tests set the pair with values(), step the clock
// through run() and check the outputs with expect(). The timers are kept in the record, so the
// first call with a discrepancy starts them and later calls measure from there.
struct Oo2 : qvtest::BlockFixture<qv::Oo2R> {
  Oo2() {
    r.DIFF_WARN = real(0.5f), r.DIFF_MAX = real(1.0f), r.DIFF_TIME = qv::time_of(8 * kSecond);
    r.SUBST_VALUE = real(1111.0f);
    r.VALID_1 = r.VALID_2 = qv::kTrue;
  }
  void values(float v1, float v2) { r.VALUE_1 = real(v1), r.VALUE_2 = real(v2); }
  void expect(uint8_t status, float value, bool no_warn, const char* when) {
    EXPECT_EQ(r.STATUS, status) << when;
    // Any status bit makes the value invalid here. A warning has no bit of its own: it shows in
    // NO_WARN while STATUS stays 0.
    EXPECT_EQ(r.VALID.raw, status == 0 ? 1 : 0) << when;
    EXPECT_EQ(bits(f(r.VALUE)), bits(value)) << when << ": " << f(r.VALUE);
    EXPECT_EQ(r.NO_WARN.raw, no_warn ? 1 : 0) << when;
  }
};

TEST_F(Oo2, AgreeingChannelsGiveTheirMean) {
  values(50.0f, 50.25f);
  run();
  expect(0, 50.125f, true, "first call");
}

TEST_F(Oo2, WarningAfterTheDelayOnly) {
  values(50.0f, 50.5f);  // discrepancy equal to DIFF_WARN
  run();
  for (int s = 1; s < 8; ++s) {
    run(kSecond);
    expect(0, 50.25f, true, "before 8 s");
  }
  run(kSecond);
  expect(0, 50.25f, false, "at 8 s");
}

TEST_F(Oo2, FaultAfterTheDelayAndItsReturn) {
  values(50.0f, 51.0f);  // discrepancy equal to DIFF_MAX
  run();
  run(7 * kSecond);
  expect(0, 50.5f, true, "after 7 s");
  run(kSecond);
  expect(0x08, 1111.0f, false, "at 8 s");
  // The fault clears at once, but 0.75 is still over DIFF_WARN, so the warning timer never stopped
  // and NO_WARN stays false.
  values(50.0f, 50.75f);  // below DIFF_MAX, still at DIFF_WARN
  run(kSecond);
  expect(0, 50.375f, false, "down to 0.75");
  values(50.0f, 50.25f);
  run(kSecond);
  expect(0, 50.125f, true, "down to 0.25");
  values(50.0f, 51.0f);  // a new discrepancy starts both delays from zero
  // The new discrepancy is first seen in this call, so the 7 s that follow fall short of the
  // delay.
  run(kSecond);
  run(7 * kSecond);
  expect(0, 50.5f, true, "7 s into the new discrepancy");
}

TEST_F(Oo2, ShortDiscrepancyChangesNothing) {
  values(50.0f, 52.0f);
  run();
  run(7 * kSecond);
  // One call with agreeing channels resets the timers. Without that, the last call, 9 s after the
  // first, would be a fault.
  values(50.0f, 50.0f);
  run(kSecond);
  values(50.0f, 52.0f);
  run(kSecond);
  expect(0, 51.0f, true, "restarted");
}

TEST_F(Oo2, InvalidChannelActsAtOnce) {
  r.VALID_2 = qv::kFalse;
  // The invalid channel is still compared: a difference of 1061 runs the fault delay, which adds
  // 0x08 to 0x04 after 8 s.
  values(50.0f, 1111.0f);
  run();
  expect(0x04, 1111.0f, false, "first call");
  run(8 * kSecond);
  expect(0x0C, 1111.0f, false, "after 8 s");
  r.VALID_1 = qv::kFalse;
  values(50.0f, 50.0f);
  run(kSecond);
  expect(0x04, 1111.0f, false, "both invalid");
}

TEST_F(Oo2, ThresholdsOutOfOrderAreAParameterError) {
  r.DIFF_WARN = real(1.0f), r.DIFF_MAX = real(0.5f);
  values(50.0f, 50.0f);
  run();
  expect(0x80, 1111.0f, false, "warn above max");
  // Both thresholds are now 0.5; equality is in order.
  r.DIFF_WARN = real(0.5f);
  run();
  expect(0, 50.0f, true, "equal thresholds");
}

TEST_F(Oo2, SumIsRoundedBeforeHalving) {
  // The exact sum 2^24 + 1 is no REAL and rounds to 2^24, so the 1.0 is lost. The raised
  // thresholds keep this large difference below both.
  values(16777216.0f, 1.0f);
  r.DIFF_MAX = real(1e9f), r.DIFF_WARN = real(1e9f);
  run();
  EXPECT_EQ(bits(f(r.SUM)), bits(16777216.0f));
  expect(0, 8388608.0f, true, "large mean");
}

TEST_F(Oo2, NanChannelGivesAValidNan) {
  values(qvtest::kNaN, 50.0f);
  run();
  EXPECT_EQ(r.STATUS, 0);
  EXPECT_TRUE(std::isnan(f(r.VALUE)));
  EXPECT_FALSE(r.WARN_DIFF);
  EXPECT_FALSE(r.FAULT_DIFF);
}

TEST_F(Oo2, OneCallReportsItsElementListInOrder) {
  values(50.0f, 50.0f);
  // An arbitrary byte that the block must leave untouched, checked again after the call.
  r.ENO.raw = 0x33;
  const std::vector<qvtest::Element> want = {
      {864000, 0x58}, {816000, 0x31}, {822000, 0x98}, {849000, 0x5C}, {846000, 0x90}, {876000, 0x94},
      {867000, 0x59}, {861000, 0x34}, {867000, 0x5A}, {861000, 0x68}, {816000, 0x2F}, {870000, 0x60},
      {816000, 0x30}, {873000, 0x8C}, {840000, 0x32}, {831000, 0x64}, {864000, 0x8D}};
  expect_reports(35u, 18u, want);
  EXPECT_EQ(r.ENO.raw, 0x33);
  EXPECT_EQ(qv::ticks(r.TON_FAULT.PT), 8 * kSecond);  // PT written before the call
}

}  // namespace
