// Z_FS06_AI_R's parameter check at each of its comparisons: exactly at the
// boundary, one below and one above, with the other parameters the
// program's (RAW_LOW 745, RAW_HIGH 3723, RAW_MIN 670, RAW_MAX 3909) and a
// mid-scale raw value.
#include "blocks/ai_r.h"

#include "blocks/block_fixture.h"

namespace {

using qv::f;
using qv::real;
using qvtest::bits;

struct ParamCase {
  const char* name;
  int16_t raw_low, raw_high, raw_min, raw_max, raw;
  bool order_ok, range_eq, limit_eq;
  uint8_t status;   // 0x80 is the parameter bit
  uint32_t errors;  // division by zero reports
};

struct AiParameters : qvtest::BlockFixture<qv::AiR>, ::testing::WithParamInterface<ParamCase> {};

TEST_P(AiParameters, CheckedAtEachBoundary) {
  const ParamCase& c = GetParam();
  r.RAW_LOW = c.raw_low, r.RAW_HIGH = c.raw_high, r.RAW_MIN = c.raw_min, r.RAW_MAX = c.raw_max;
  r.VALUE_LOW = real(0.0f), r.VALUE_HIGH = real(100.0f), r.SUBST_VALUE = real(1111.0f);
  r.SOURCE_OK = qv::kTrue;
  r.RAW = c.raw;
  run();
  EXPECT_EQ(r.ORDER_OK.raw, c.order_ok ? 1 : 0);
  EXPECT_EQ(r.ORDER_ERR.raw, c.order_ok ? 0 : 1);
  EXPECT_EQ(r.RANGE_EQ.raw, c.range_eq ? 1 : 0);
  EXPECT_EQ(r.LIMIT_EQ.raw, c.limit_eq ? 1 : 0);
  EXPECT_EQ(r.PARAM_ERR.raw, (c.status & 0x80) ? 1 : 0);
  EXPECT_EQ(r.ST_PARAM, c.status & 0x80);
  EXPECT_EQ(r.STATUS, c.status);
  EXPECT_EQ(r.VALID.raw, c.status == 0 ? 1 : 0);
  if (c.status != 0) {
    EXPECT_EQ(bits(f(r.VALUE)), bits(1111.0f)) << f(r.VALUE);
  } else {
    EXPECT_EQ(bits(f(r.VALUE)), bits(f(r.SCALED))) << f(r.VALUE);
    EXPECT_NE(bits(f(r.VALUE)), bits(1111.0f));
  }
  EXPECT_EQ(errors(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, AiParameters,
    ::testing::Values(
        // RAW_MIN <= RAW_LOW
        ParamCase{"MinOneBelowLow", 745, 3723, 744, 3909, 2234, true, false, false, 0, 0},
        ParamCase{"MinAtLow", 745, 3723, 745, 3909, 2234, true, false, false, 0, 0},
        ParamCase{"MinOneAboveLow", 745, 3723, 746, 3909, 2234, false, false, false, 0x80, 0},
        // RAW_LOW <= RAW_HIGH, and RAW_LOW == RAW_HIGH (a zero raw span, divided by)
        ParamCase{"LowOneBelowHigh", 3722, 3723, 670, 3909, 2234, true, false, false, 0, 0},
        ParamCase{"LowAtHigh", 3723, 3723, 670, 3909, 2234, true, true, false, 0x80, 1},
        ParamCase{"LowOneAboveHigh", 3724, 3723, 670, 3909, 2234, false, false, false, 0x80, 0},
        // RAW_HIGH <= RAW_MAX
        ParamCase{"HighOneBelowMax", 745, 3908, 670, 3909, 2234, true, false, false, 0, 0},
        ParamCase{"HighAtMax", 745, 3909, 670, 3909, 2234, true, false, false, 0, 0},
        ParamCase{"HighOneAboveMax", 745, 3910, 670, 3909, 2234, false, false, false, 0x80, 0},
        // RAW_MAX == RAW_MIN: with RAW_LOW and RAW_HIGH outside, the order is broken each time;
        // RAW 700 is above a RAW_MAX of 699.
        ParamCase{"MaxOneBelowMin", 745, 3723, 700, 699, 700, false, false, false, 0x82, 0},
        ParamCase{"MaxAtMin", 745, 3723, 700, 700, 700, false, false, true, 0x80, 0},
        ParamCase{"MaxOneAboveMin", 745, 3723, 700, 701, 700, false, false, false, 0x80, 0},
        // Equal limits with the order kept: everything equal.
        ParamCase{"AllFourEqual", 1000, 1000, 1000, 1000, 1000, true, true, true, 0x80, 1},
        // The comparisons are signed: 16#FFFF is -1, 16#8000 is -32768.
        ParamCase{"NegativeMinIsBelowLow", 745, 3723, -1, 3909, 2234, true, false, false, 0, 0},
        ParamCase{"MostNegativeMaxIsBelowHigh", 745, 3723, 670, -32768, 2234, false, false, false, 0x82, 0},
        ParamCase{"NegativeLowAndMinInOrder", -2, 3723, -3, 3909, 2234, true, false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The raw limits are compared with RAW at the limits the block is given,
// not only at the program's.
struct RawCase {
  const char* name;
  int16_t raw_min, raw_max, raw;
  uint8_t status;
};

struct AiRawLimits : qvtest::BlockFixture<qv::AiR>, ::testing::WithParamInterface<RawCase> {};

TEST_P(AiRawLimits, UnderAndOverAtTheGivenLimits) {
  const RawCase& c = GetParam();
  r.RAW_LOW = 745, r.RAW_HIGH = 3723, r.RAW_MIN = c.raw_min, r.RAW_MAX = c.raw_max;
  r.VALUE_LOW = real(0.0f), r.VALUE_HIGH = real(100.0f), r.SUBST_VALUE = real(1111.0f);
  r.SOURCE_OK = qv::kTrue;
  r.RAW = c.raw;
  run();
  EXPECT_EQ(r.STATUS, c.status);
  EXPECT_EQ(r.UNDER.raw, (c.status & 0x01) ? 1 : 0);
  EXPECT_EQ(r.OVER.raw, (c.status & 0x02) ? 1 : 0);
  EXPECT_EQ(r.LOW_OK.raw, (c.status & 0x01) ? 0 : 1);
  EXPECT_EQ(r.HIGH_OK.raw, (c.status & 0x02) ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, AiRawLimits,
    ::testing::Values(RawCase{"OneBelowMin", -100, 4000, -101, 0x01}, RawCase{"AtMin", -100, 4000, -100, 0},
                      RawCase{"OneAboveMin", -100, 4000, -99, 0}, RawCase{"OneBelowMax", -100, 4000, 3999, 0},
                      RawCase{"AtMax", -100, 4000, 4000, 0}, RawCase{"OneAboveMax", -100, 4000, 4001, 0x02},
                      RawCase{"MostPositiveAtMax", -100, 32767, 32767, 0},
                      RawCase{"MostNegativeAtMin", -32768, 4000, -32768, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The engineering range as given, not only the program's 0.0 to 100.0:
// 4.0 to 20.0 over 745 to 3723 counts puts 2234 (mid-scale) at exactly
// 12.0 (16.0 x 1489 / 2978 = 8.0, plus VALUE_LOW).
struct AiRange : qvtest::BlockFixture<qv::AiR> {};

TEST_F(AiRange, AnOffsetEngineeringRangeScalesFromItsLowEnd) {
  r.RAW_LOW = 745, r.RAW_HIGH = 3723, r.RAW_MIN = 670, r.RAW_MAX = 3909;
  r.VALUE_LOW = qv::real(4.0f), r.VALUE_HIGH = qv::real(20.0f), r.SUBST_VALUE = qv::real(1111.0f);
  r.SOURCE_OK = qv::kTrue;
  for (const auto& [raw, value] : {std::pair<int16_t, float>{2234, 12.0f}, {745, 4.0f}, {3723, 20.0f}}) {
    r.RAW = raw;
    run();
    EXPECT_EQ(qvtest::bits(qv::f(r.VALUE)), qvtest::bits(value)) << raw << ": " << qv::f(r.VALUE);
  }
}

}  // namespace
