// Z_FS06_AIRED_R with its declared parameters (RAW_LOW 745, RAW_HIGH 3723,
// RAW_MIN 670, RAW_MAX 3909, VALUE_LOW 0.0, VALUE_HIGH 1000.0).
#include "blocks/aired_r.h"

#include <cstring>

#include "blocks/block_fixture.h"

namespace {

using qv::f;
using qv::real;
using qvtest::bits;

// Runs a two-channel analogue input block on a record the test owns and compares its outputs bit
// for bit. The constructor sets a sound default: both raws at 2234 on a 745 to 3723 span, which
// scales to 500.0. A test changes a few inputs, calls run() and reads the results back from the
// same record r. Channel 1 is passed on while it is usable, then channel 2, then SUBST_VALUE.
// Because r lives through the whole test, an input changed for one call stays changed for the next
// unless the test restores it.
struct Aired : qvtest::BlockFixture<qv::AiredR> {
  Aired() {
    r.RAW_LOW = 745, r.RAW_HIGH = 3723, r.RAW_MIN = 670, r.RAW_MAX = 3909;
    r.VALUE_LOW = real(0.0f), r.VALUE_HIGH = real(1000.0f), r.SUBST_VALUE = real(1111.0f);
    r.SOURCE_OK = qv::kTrue;
    r.RAW_1 = r.RAW_2 = 2234;
  }
};

// One row of inputs and expected outputs. A status bit can be set while a usable value is still
// passed on: raw_1 at 669 gives status 0x01 and ch_state 1, yet the value is channel 2's 1000.0.
struct ChannelCase {
  const char* name;
  int16_t raw_1;
  bool err_1;
  int16_t raw_2;
  bool err_2;
  bool source_ok;
  uint8_t status;
  int16_t ch_state;
  float value;
  bool low_ok, high_ok, one_ch_err_free;
};

struct AiredChannels : Aired, ::testing::WithParamInterface<ChannelCase> {};

TEST_P(AiredChannels, PriorityStateStatusAndFlags) {
  const ChannelCase& c = GetParam();
  r.RAW_1 = c.raw_1, r.CH_ERR_1.raw = c.err_1, r.RAW_2 = c.raw_2, r.CH_ERR_2.raw = c.err_2;
  r.SOURCE_OK.raw = c.source_ok;
  run();
  EXPECT_EQ(r.STATUS, c.status);
  // VALID needs a STATUS of zero, so a fault on one channel clears it even when the other channel
  // supplies VALUE.
  EXPECT_EQ(r.VALID.raw, c.status == 0 ? 1 : 0);
  EXPECT_EQ(r.CH_STATE, c.ch_state);
  // State 3 means neither channel is usable. A bad source alone leaves the state at 0, so
  // ONE_CH_OK stays 1 there although VALUE is the substitute.
  EXPECT_EQ(r.ONE_CH_OK.raw, c.ch_state != 3 ? 1 : 0);
  // Comparing bit patterns also catches a last-place rounding difference or a zero of the wrong
  // sign.
  EXPECT_EQ(bits(f(r.VALUE)), bits(c.value)) << f(r.VALUE);
  EXPECT_EQ(r.LOW_OK.raw, c.low_ok ? 1 : 0);
  EXPECT_EQ(r.HIGH_OK.raw, c.high_ok ? 1 : 0);
  EXPECT_EQ(r.ONE_CH_ERR_FREE.raw, c.one_ch_err_free ? 1 : 0);
  EXPECT_EQ(errors(), 0u);
}

// The raws of the two channels differ where the row has to show which one was passed on: 745
// against 3723 gives 0.0 from channel 1 and would give 1000.0 from channel 2. The limits are
// inclusive, so 670 and 3909 pass while 669 and 3910 fail. At 670 the result is (670 - 745) * 1000
// / 2978, about -25.18, and it is not clamped to VALUE_LOW.
INSTANTIATE_TEST_SUITE_P(
    Declared, AiredChannels,
    ::testing::Values(
        ChannelCase{"BothSoundChannel1Wins", 745, false, 3723, false, true, 0, 0, 0.0f, true, true, true},
        ChannelCase{"AtLowerLimit", 670, false, 670, false, true, 0, 0, -25.1846886f, true, true, true},
        ChannelCase{"AtUpperLimit", 3909, false, 3909, false, true, 0, 0, 1062.45801f, true, true, true},
        ChannelCase{"MidScale", 2234, false, 2234, false, true, 0, 0, 500.0f, true, true, true},
        ChannelCase{"HighCalibration", 3723, false, 745, false, true, 0, 0, 1000.0f, true, true, true},
        ChannelCase{"Channel1Flagged", 2234, true, 3723, false, true, 0x10, 1, 1000.0f, true, true, true},
        ChannelCase{"Channel1BelowLimit", 669, false, 3723, false, true, 0x01, 1, 1000.0f, false, true, true},
        ChannelCase{"Channel2AboveLimit", 745, false, 3910, false, true, 0x02, 2, 0.0f, true, false, true},
        ChannelCase{"NegativeRawIsBelow", -5, false, 2234, false, true, 0x01, 1, 500.0f, false, true, true},
        ChannelCase{"BothFaulty", 669, false, 3910, false, true, 0x03, 3, 1111.0f, false, false, true},
        ChannelCase{"BothFlagged", 2234, true, 2234, true, true, 0x10, 3, 1111.0f, true, true, false},
        ChannelCase{"SourceNotOk", 2234, false, 2234, false, false, 0x04, 0, 1111.0f, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Aired, ZeroRawSpanReportsTwicePerCallInOrder) {
  // RAW_HIGH now equals RAW_LOW, so both channels divide by zero. Each quotient becomes +0.0, and
  // adding VALUE_LOW leaves 2.0 in both scaled results.
  r.RAW_HIGH = 745;
  r.VALUE_LOW = real(2.0f);
  // The gate has to be open before the call, or there would be no Enter and Exit events to search
  // below.
  t.open();
  qvtest::Recording rec;
  run();
  EXPECT_EQ(errors(), 2u);
  EXPECT_EQ(bits(f(r.SCALED_1)), bits(2.0f));
  EXPECT_EQ(bits(f(r.SCALED_2)), bits(2.0f));
  EXPECT_EQ(r.STATUS, 0x80);
  EXPECT_EQ(bits(f(r.VALUE)), bits(1111.0f));
  // Each report sits between its division element's Enter and Exit.
  const auto ev = rec.events();
  std::vector<void*> divisions;
  // The bound i + 2 keeps both look-ahead reads inside the event list.
  for (size_t i = 0; i + 2 < ev.size(); ++i)
    if (ev[i].type == QVOOS_EVENT_ENTER && ev[i].code == 849000 && ev[i].kind == 6) {
      EXPECT_EQ(ev[i + 1].type, QVOOS_EVENT_ERROR);
      EXPECT_EQ(ev[i + 2].type, QVOOS_EVENT_EXIT);
      divisions.push_back(ev[i].pointer);
    }
  // An ASSERT, because the two lines below index the vector and must not run on a shorter one.
  ASSERT_EQ(divisions.size(), 2u);
  EXPECT_EQ(divisions[0], &r.QUOTIENT_1);
  EXPECT_EQ(divisions[1], &r.QUOTIENT_2);
}

TEST_F(Aired, LimitErrorsWithoutReport) {
  // The unary plus turns each lambda into a plain function pointer, which gives the list one
  // element type. The first setter makes RAW_MIN equal RAW_MAX, the second puts RAW_LOW at 600,
  // below RAW_MIN at 670.
  for (auto set : {+[](qv::AiredR& x) { x.RAW_MIN = x.RAW_MAX = 3000; }, +[](qv::AiredR& x) { x.RAW_LOW = 600; }}) {
    set(r);
    run();
    // Masked because other bits may be set as well: with RAW_MIN at 3000 the raw value 2234 also
    // lies below its limit.
    EXPECT_EQ(r.STATUS & 0x80, 0x80);
    EXPECT_EQ(bits(f(r.VALUE)), bits(1111.0f));
    // The raw span stays nonzero in both cases (2978 and 3123), so neither division has anything
    // to report.
    EXPECT_EQ(errors(), 0u);
    // Undoes the changes of either setter, so the next one starts from the declared limits.
    r.RAW_LOW = 745, r.RAW_MIN = 670, r.RAW_MAX = 3909;
  }
  r.RAW_MIN = 745;  // equal neighbours other than RAW_LOW/RAW_HIGH are accepted
  run();
  EXPECT_EQ(r.STATUS, 0);
}

TEST_F(Aired, ProgramScaleAndFallingScale) {
  r.VALUE_HIGH = real(100.0f);
  for (auto [raw, value] : {std::pair<int16_t, float>{670, -2.51846886f}, {748, 0.100738749f}, {3909, 106.245804f}}) {
    r.RAW_1 = raw;
    run();
    EXPECT_EQ(bits(f(r.VALUE)), bits(value)) << raw;
  }
  // A falling scale is no parameter error. At raw 3723 the sum is 100 + 2978 * (-100) / 2978,
  // which is +0.0.
  r.VALUE_LOW = real(100.0f), r.VALUE_HIGH = real(0.0f), r.RAW_1 = 3723;
  run();
  EXPECT_EQ(bits(f(r.VALUE)), bits(0.0f));
  EXPECT_EQ(r.STATUS, 0);
}

TEST_F(Aired, BoolByteTwoIsTrueOutputsAreZeroOrOne) {
  // Any nonzero byte counts as true on input: 2 takes channel 1 out of use just as 1 would, and
  // the outputs derived from it are still exactly 0 or 1.
  r.CH_ERR_1.raw = 2;
  r.SOURCE_OK.raw = 2;
  run();
  EXPECT_EQ(r.CH_STATE, 1);
  EXPECT_EQ(r.STATUS, 0x10);
  EXPECT_EQ(r.ONE_CH_ERR_FREE.raw, 1);
  EXPECT_EQ(r.USE_SCALED.raw, 1);
}

TEST_F(Aired, SameInputsSameRecordWhateverItHeld) {
  // Channel 1 is below its limit and channel 2 is flagged, so the compared calls take the
  // substitute path.
  r.RAW_1 = 669, r.CH_ERR_2 = qv::kTrue;
  run();
  qv::AiredR first = r;
  // The inputs lie below offset 0x24 and keep their values. A field that the block read before
  // writing, or did not write at all, would show the 0xA7 pattern in the comparison.
  std::memset(reinterpret_cast<uint8_t*>(&r) + 0x24, 0xA7, sizeof r - 0x24);  // outputs and internals
  run();
  // Compared field by field, so that bytes belonging to no field do not count.
  for (const qv::FieldInfo& field : qv::AiredR_fields) {
    const auto* a = reinterpret_cast<const uint8_t*>(&first) + field.offset;
    const auto* b = reinterpret_cast<const uint8_t*>(&r) + field.offset;
    EXPECT_EQ(std::memcmp(a, b, field.size), 0) << field.name;
  }
}

// Channel 2 scales in the order of its own elements (span, offset, product,
// division, then VALUE_LOW added): on a 2.5 to 97.3 scale these raw values
// round differently in any other order. Expected bits worked out by hand in
// single precision, one rounding per element.
TEST_F(Aired, SecondChannelScalesInItsElementOrder) {
  r.VALUE_LOW = real(2.5f), r.VALUE_HIGH = real(97.3f);
  r.CH_ERR_1 = qv::kTrue;  // channel 2 is passed on
  // Raw 700 lies below RAW_LOW but above RAW_MIN, so it is scaled and not rejected: 2.5 - 45 *
  // 94.8 / 2978 is about 1.0675, which is 0x3F88A3AD.
  for (auto [raw, expected] : {std::pair<int16_t, uint32_t>{700, 0x3F88A3AD}, {800, 0x408806E0}, {3900, 0x42CDDE79}}) {
    r.RAW_2 = raw;
    run();
    EXPECT_EQ(r.CH_STATE, 1) << raw;
    EXPECT_EQ(r.SCALED_2.bits, expected) << raw;
    EXPECT_EQ(bits(f(r.VALUE)), expected) << raw;
  }
}

TEST_F(Aired, OneCallReportsItsElementListInOrder) {
  // Pairs of element code and result offset in the record, in execution order. The 45 elements go
  // with 46 Exits, one more for the enclosing bracket, and with 91 Enters, two per element and one
  // more.
  const std::vector<qvtest::Element> want = {
      {819000, 0x91}, {819000, 0x38}, {846000, 0x64}, {855000, 0x3C}, {816000, 0x41}, {813000, 0x94},
      {834000, 0x6D}, {837000, 0x5C}, {813000, 0x98}, {834000, 0x6C}, {837000, 0x3D}, {930000, 0x54},
      {930000, 0x50}, {855000, 0x3B}, {816000, 0x3F}, {813000, 0x9C}, {846000, 0x84}, {828000, 0x60},
      {846000, 0x7C}, {849000, 0x70}, {822000, 0x58}, {864000, 0x32}, {930000, 0x56}, {816000, 0x40},
      {855000, 0x3A}, {816000, 0x48}, {846000, 0x8C}, {864000, 0x92}, {813000, 0xA0}, {846000, 0x88},
      {828000, 0x68}, {810000, 0x90}, {846000, 0x80}, {849000, 0x34}, {822000, 0x78}, {831000, 0x4C},
      {843000, 0x52}, {843000, 0x53}, {837000, 0x3E}, {927000, 0x30}, {888000, 0x31}, {816000, 0x42},
      {825000, 0x39}, {831000, 0x44}, {933000, 0x74}};
  expect_reports(91u, 46u, want);
}

}  // namespace
