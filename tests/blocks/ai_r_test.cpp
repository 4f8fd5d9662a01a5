// Z_FS06_AI_R with the parameters the program writes.
#include "blocks/ai_r.h"

#include "blocks/block_fixture.h"

namespace {

using qv::f;
using qv::real;
using qvtest::bits;

// Runs the analog input block on single raw values and faults and checks its value, status bits,
// flags, division reports and element order. Each test loads the common parameters first, then
// overrides what it needs and calls run(), so an override placed before program_parameters() could
// be lost. The table-driven cases cover scaling and the fault bits; the single tests cover zero
// spans, NaN, broken limits and untouched fields.
struct AiCase {
  const char* name;
  int16_t raw;
  bool ch_err, no_subst, source_ok;
  uint8_t status;
  float value;
};

struct Ai : qvtest::BlockFixture<qv::AiR> {
  // NO_SUBST is not set here; a test that needs the scaled value despite a fault sets it itself.
  void program_parameters() {
    r.RAW_LOW = 745, r.RAW_HIGH = 3723, r.RAW_MIN = 670, r.RAW_MAX = 3909;
    r.VALUE_LOW = real(0.0f), r.VALUE_HIGH = real(100.0f), r.SUBST_VALUE = real(1111.0f);
    r.SOURCE_OK = qv::kTrue;
  }
};

struct AiValues : Ai, ::testing::WithParamInterface<AiCase> {};

TEST_P(AiValues, ValueStatusAndFlags) {
  const AiCase& c = GetParam();
  program_parameters();
  r.RAW = c.raw;
  r.CH_ERR.raw = c.ch_err;
  r.NO_SUBST.raw = c.no_subst;
  r.SOURCE_OK.raw = c.source_ok;
  run();
  EXPECT_EQ(r.STATUS, c.status);
  EXPECT_EQ(r.VALID.raw, c.status == 0 ? 1 : 0);
  // Bit patterns are compared, so a result that is off by one rounding step fails.
  EXPECT_EQ(bits(f(r.VALUE)), bits(c.value)) << f(r.VALUE);
  // The limit flags follow RAW alone and include the limits themselves, so they hold even when a
  // channel or source fault sets the status.
  EXPECT_EQ(r.LOW_OK.raw, c.raw >= 670 ? 1 : 0);
  EXPECT_EQ(r.HIGH_OK.raw, c.raw <= 3909 ? 1 : 0);
  EXPECT_EQ(errors(), 0u);
}

// Scaling is (RAW - 745) x 100 / 2978: 2234 gives 148900 / 2978 = 50.0, and 670 gives -7500 /
// 2978, about -2.518. Status bits add up, so FaultsCombine expects 0x01 + 0x04 + 0x10 = 0x15.
INSTANTIATE_TEST_SUITE_P(
    Program, AiValues,
    ::testing::Values(AiCase{"LowCalibration", 745, false, false, true, 0, 0.0f},
                      AiCase{"HighCalibration", 3723, false, false, true, 0, 100.0f},
                      AiCase{"MidScale", 2234, false, false, true, 0, 50.0f},
                      AiCase{"ProductBeforeDivision", 748, false, false, true, 0, 0.100738749f},
                      AiCase{"AtLowerLimit", 670, false, false, true, 0, -2.51846886f},
                      AiCase{"BelowLowerLimit", 669, false, false, true, 0x01, 1111.0f},
                      AiCase{"AtUpperLimit", 3909, false, false, true, 0, 106.245804f},
                      AiCase{"AboveUpperLimit", 3910, false, false, true, 0x02, 1111.0f},
                      AiCase{"NoSubstKeepsScaledValue", 669, false, true, true, 0x01, -2.55204844f},
                      AiCase{"Raw0x8000IsNegative", int16_t(0x8000), false, false, true, 0x01, 1111.0f},
                      AiCase{"ChannelError", 2234, true, false, true, 0x10, 1111.0f},
                      AiCase{"SourceNotOk", 2234, false, false, false, 0x04, 1111.0f},
                      AiCase{"FaultsCombine", 669, true, false, false, 0x15, 1111.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ai, ProductBeforeDivisionShowsInTheLastBit) {
  program_parameters();
  r.RAW = 748;
  run();
  // (748 - 745) x 100 is exactly 300, so the division is the only step here that rounds.
  EXPECT_EQ(bits(f(r.PRODUCT)), bits(300.0f));
  EXPECT_NE(bits(f(r.VALUE)), bits(0.100738756f));  // what dividing first would give
}

TEST_F(Ai, ZeroRawSpanReportsOnEveryCallGateOpenOrClosed) {
  program_parameters();
  r.RAW_LOW = 745, r.RAW_HIGH = 745, r.RAW = 745;
  run();
  EXPECT_EQ(errors(), 1u);
  EXPECT_EQ(bits(f(r.QUOTIENT)), bits(0.0f));
  EXPECT_EQ(r.STATUS, 0x80);
  EXPECT_EQ(bits(f(r.VALUE)), bits(1111.0f));
  t.open();
  qvtest::Recording rec;
  // With NO_SUBST set the scaled value comes through although the parameter error remains.
  r.NO_SUBST = qv::kTrue;
  r.VALUE_LOW = real(-3.5f);
  run();
  EXPECT_EQ(errors(), 2u);
  EXPECT_EQ(bits(f(r.VALUE)), bits(-3.5f));  // VALUE_LOW + 0.0
  // The report lies inside the division element's brackets.
  const auto ev = rec.events();
  // Finds where the division element is entered; the bound check after the loop also fails the
  // test if it never is, before the next two events are read.
  size_t i = 0;
  while (i < ev.size() && !(ev[i].type == QVOOS_EVENT_ENTER && ev[i].code == 849000 && ev[i].kind == 6)) ++i;
  ASSERT_LT(i + 2, ev.size());
  EXPECT_EQ(ev[i + 1].type, QVOOS_EVENT_ERROR);
  EXPECT_EQ(ev[i + 1].code, 140u);
  EXPECT_EQ(ev[i + 1].kind, 0u);
  EXPECT_EQ(ev[i + 2].type, QVOOS_EVENT_EXIT);
}

TEST_F(Ai, NegativeZeroSpanIsReportedNanIsDivided) {
  program_parameters();
  r.RAW = 745;
  // VALUE_SPAN is -0.0: the product is a zero, the raw span is not.
  r.VALUE_LOW = real(0.0f), r.VALUE_HIGH = real(-0.0f);
  // RAW equals RAW_LOW, and the divisor is 3723 - 745 = 2978, so a zero product alone raises no
  // report.
  run();
  EXPECT_EQ(errors(), 0u);
  r.VALUE_HIGH = real(qvtest::kNaN);
  run();
  EXPECT_EQ(errors(), 0u);
  EXPECT_TRUE(std::isnan(f(r.SCALED)));
  EXPECT_EQ(r.STATUS, 0);  // REAL inputs are not checked
}

TEST_F(Ai, BrokenOrderIsAParameterErrorButScalingGoesOn) {
  program_parameters();
  // RAW_MIN 800 lies above RAW_LOW 745, which breaks the order, while RAW 2234 stays inside both
  // limits and adds no range bit.
  r.RAW_MIN = 800, r.RAW = 2234;
  run();
  EXPECT_EQ(r.STATUS, 0x80);
  EXPECT_FALSE(r.VALID);
  EXPECT_EQ(bits(f(r.SCALED)), bits(50.0f));
  EXPECT_EQ(bits(f(r.VALUE)), bits(1111.0f));
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Ai, AllParametersEqualGiveOnlyTheParameterBit) {
  program_parameters();
  // RAW sits on both limits, which are inclusive, so neither range bit joins 0x80; the zero raw
  // span still gives one division report.
  r.RAW_LOW = r.RAW_HIGH = r.RAW_MIN = r.RAW_MAX = r.RAW = 1000;
  run();
  EXPECT_TRUE(r.RANGE_EQ);
  EXPECT_TRUE(r.LIMIT_EQ);
  EXPECT_EQ(errors(), 1u);
  EXPECT_EQ(r.STATUS, 0x80);
}

TEST_F(Ai, EnoAndInputsAreNeverWritten) {
  program_parameters();
  // An arbitrary pattern, neither 0 nor 1, so that any write of a BOOL result to ENO would show.
  r.ENO.raw = 0x42;
  r.CH_ERR.raw = 2;  // any non-zero byte is TRUE
  r.RAW = 2234;
  run();
  EXPECT_EQ(r.ENO.raw, 0x42);
  EXPECT_EQ(r.CH_ERR.raw, 2);
  EXPECT_EQ(r.STATUS, 0x10);
  EXPECT_EQ(r.VALID.raw, 0);
}

TEST_F(Ai, OneCallReportsItsElementListInOrder) {
  program_parameters();
  const std::vector<qvtest::Element> want = {
      {819000, 0x35}, {852000, 0x6B}, {816000, 0x32}, {834000, 0x48}, {852000, 0x6A}, {816000, 0x30},
      {852000, 0x69}, {816000, 0x31}, {846000, 0x60}, {816000, 0x34}, {813000, 0x50}, {813000, 0x2C},
      {810000, 0x28}, {852000, 0x68}, {813000, 0x4C}, {846000, 0x58}, {828000, 0x40}, {846000, 0x5C},
      {849000, 0x64}, {822000, 0x38}, {843000, 0x56}, {843000, 0x57}, {837000, 0x54}, {816000, 0x33},
      {825000, 0x3C}, {840000, 0x55}, {855000, 0x6C}, {831000, 0x44}};
  // The order of the 28 entries matters: moving a calculation inside the block breaks this test
  // even if its results stay the same.
  const auto ev = expect_reports(57u, 29u, want);
  ASSERT_FALSE(ev.empty());
  // The first event is the block's own, not one of the listed elements, and it carries the address
  // of the instance record.
  EXPECT_EQ(ev[0].code, 807000u);
  EXPECT_EQ(ev[0].pointer, &r);
  EXPECT_EQ(ev[0].kind, 6u);
}

}  // namespace
