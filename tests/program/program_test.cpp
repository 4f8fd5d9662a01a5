// The program cycle over an instance data area of the test's own,
// initialised from the module's table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "program/init_table.h"
#include "program/instance_data.h"
#include "qv32/exports.h"
#include "qv32/qvbifoff_host.h"
#include "support/trace.h"

namespace {

using qv::f;
using qvtest::bits;

// One second in clock ticks; eight of them make 9545456, the DIFF_TIME the tests below expect.
constexpr int64_t kSecond = 1193182;

// Each test gets a fresh data area with its own entry record, whose debug gate starts closed.
// Members initialise in declaration order: d needs owned, and t and analog_blocks need d.
struct Program : ::testing::Test {
  std::unique_ptr<qv::InstanceData> owned = std::make_unique<qv::InstanceData>();
  qv::InstanceData& d = *owned;
  qvtest::TestEntry t{&d, sizeof d};
  Program() {
    // The zeroing has to come before QV_fr_CallInitFunc, or it would wipe the values the
    // initialisation puts in. initTableRef must be set by then too, since the call is handed only
    // the entry.
    std::memset(&d, 0, sizeof d);
    t.entry.initTableRef = QV_vg_CCEDTable;
    qvbif_clock_set(0);
    QV_fr_CallInitFunc(&t.entry, 0);
  }
  // Moves the clock before the call, so timers in this cycle already see the new time; with 0 the
  // cycle runs at the same instant as the one before.
  void cycle(int64_t advance = 0) {
    qvbif_clock_advance(advance);
    QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(&d, &t.entry);
  }
  qv::AiR* analog_blocks[12] = {&d.AI_01, &d.AI_02, &d.AI_03, &d.AI_04, &d.AI_05, &d.AI_06,
                                &d.AI_07, &d.AI_08, &d.AI_09, &d.AI_10, &d.AI_11, &d.AI_12};
};

TEST_F(Program, FirstCycleWritesTheProgramsConstantsIntoEveryBlock) {
  cycle();
  for (qv::AiR* b : analog_blocks) {
    EXPECT_EQ(b->RAW_LOW, 745);
    EXPECT_EQ(b->RAW_HIGH, 3723);
    EXPECT_EQ(b->RAW_MIN, 670);
    EXPECT_EQ(b->RAW_MAX, 3909);
    EXPECT_EQ(bits(f(b->VALUE_LOW)), bits(0.0f));
    EXPECT_EQ(bits(f(b->VALUE_HIGH)), bits(100.0f));
    EXPECT_EQ(bits(f(b->SUBST_VALUE)), bits(1111.0f));
    EXPECT_EQ(b->ENO.raw, 1);
    EXPECT_EQ(b->SOURCE_OK.raw, 1);
  }
  for (qv::Oo2R* b : {&d.OO2_1, &d.OO2_2}) {
    EXPECT_EQ(bits(f(b->DIFF_WARN)), bits(0.5f));
    EXPECT_EQ(bits(f(b->DIFF_MAX)), bits(1.0f));
    EXPECT_EQ(qv::ticks(b->DIFF_TIME), 9545456);
    EXPECT_EQ(bits(f(b->SUBST_VALUE)), bits(1111.0f));
  }
  for (qv::MedianR* b : {&d.MED_1, &d.MED_2}) {
    EXPECT_EQ(bits(f(b->DIFF_WARN)), bits(0.5f));
    EXPECT_EQ(bits(f(b->DIFF_MAX)), bits(1.0f));
    EXPECT_EQ(qv::ticks(b->DIFF_TIME), 9545456);
    EXPECT_EQ(qv::ticks(b->TON_FAULT_13.PT), 9545456);
    EXPECT_EQ(bits(f(b->SUBST_VALUE)), bits(1111.0f));
  }
  for (qv::AiredR* b : {&d.RED_1, &d.RED_2}) EXPECT_EQ(bits(f(b->VALUE_HIGH)), bits(100.0f));
}

TEST_F(Program, RawValuesReachTheirBlocksAsSixteenBitPatterns) {
  d.RAW_06 = 40000;
  d.RAW_12 = 1000, d.RAW_14 = 3000;
  d.RAW_18 = 2000;
  cycle();
  // 40000 does not fit an INT, so its sixteen bits read as 40000 - 65536 = -25536. RAW_06 feeds
  // all three of these fields.
  EXPECT_EQ(d.AI_01.RAW, -25536);
  EXPECT_EQ(d.AI_04.RAW, -25536);
  EXPECT_EQ(d.RED_2.RAW_1, -25536);
  EXPECT_EQ(d.AI_08.RAW, 3000);
  EXPECT_EQ(d.RED_1.RAW_1, 1000);  // RED_1 takes RAW_12 itself, not the MAX
  EXPECT_EQ(d.RED_1.RAW_2, 2000);
  d.RAW_12 = 65535, d.RAW_14 = 0;
  cycle();
  // The MAX compares unsigned: 65535 beats 0 and only afterwards turns into -1. Compared as INT,
  // -1 would lose to 0.
  EXPECT_EQ(d.MAX_6B6, 65535);
  EXPECT_EQ(d.AI_08.RAW, -1);
}

TEST_F(Program, ErrorFlagsReachOnlyTheirBlocks) {
  d.ERR_1C = qv::kTrue;
  cycle();
  EXPECT_FALSE(d.AI_08.CH_ERR);
  EXPECT_TRUE(d.RED_1.CH_ERR_1);
  d.ERR_11 = qv::kTrue;
  cycle();
  EXPECT_TRUE(d.AI_08.CH_ERR);
  // Clears only the bytes ahead of 0x034, where the first block starts: the inputs set above
  // return to 0 while the blocks keep their state from earlier cycles.
  std::memset(&d, 0, 0x34);
  d.ERR_0A = d.ERR_0B = qv::kTrue;
  cycle();
  for (qv::AiR* b : analog_blocks) EXPECT_EQ(b->CH_ERR.raw, (b == &d.AI_03 || b == &d.AI_09) ? 1 : 0);
  std::memset(&d, 0, 0x34);
  // Every channel of MED_2 sound, so that only the flag can make one invalid.
  d.RAW_24 = d.RAW_2A = d.RAW_2E = 2234;
  d.ERR_28 = qv::kTrue;
  d.ERR_26 = qv::kTrue;
  cycle();
  for (qv::AiR* b : analog_blocks) EXPECT_EQ(b->CH_ERR.raw, b == &d.AI_12 ? 1 : 0);
  EXPECT_FALSE(d.MED_2.VALID_1);
  EXPECT_TRUE(d.MED_2.VALID_2);  // ERR_26 alone does not reach AI_11
  EXPECT_TRUE(d.MED_2.VALID_3);
  EXPECT_FALSE(d.ERR_AND_A32);
  d.ERR_04.raw = 2;  // a BOOL input is copied as its byte
  cycle();
  EXPECT_EQ(d.AI_01.CH_ERR.raw, 2);
  EXPECT_EQ(d.RED_2.CH_ERR_1.raw, 2);
}

TEST_F(Program, CommonFlagsReachEveryBlockThatTakesThem) {
  d.ALL_SOURCE_OK = qv::kFalse;
  d.ALL_NO_SUBST = qv::kTrue;
  cycle();
  for (qv::AiR* b : analog_blocks) {
    EXPECT_FALSE(b->SOURCE_OK);
    EXPECT_TRUE(b->NO_SUBST);
    EXPECT_EQ(b->STATUS & 0x04, 0x04);
  }
  EXPECT_FALSE(d.RED_1.SOURCE_OK);
  EXPECT_FALSE(d.RED_2.SOURCE_OK);
  EXPECT_EQ(bits(f(d.RED_2.VALUE)), bits(1111.0f));  // NO_SUBST does not reach RED blocks
}

TEST_F(Program, HostWritesIntoBlockInputsAreOverwritten) {
  d.RAW_06 = 2234;
  d.AI_01.VALUE_HIGH = qv::real(5000.0f);
  cycle();
  // (2234 - 745) / (3723 - 745) is exactly one half, so the host's 5000.0 would have given 2500.0.
  // Getting 50.0 shows that the cycle put 100.0 back before the block used it.
  EXPECT_EQ(bits(f(d.AI_01.VALUE)), bits(50.0f));
  EXPECT_EQ(std::memcmp(&d.AI_04.VALUE, &d.AI_01.VALUE, 8), 0);  // VALUE, VALID, STATUS ... as AI_01
}

TEST_F(Program, PairDiscrepancyTripsAfterEightSecondsAndRecovers) {
  d.RAW_06 = 2234;  // 50.0
  d.RAW_02 = 2274;  // about 1.34 higher
  cycle();
  EXPECT_EQ(d.OO2_1.STATUS, 0);
  // 152900 / 2978 = 51.343182 (0x424D5F6B); (50.0 + that) / 2 = 50.671593 (0x424AAFB6).
  EXPECT_EQ(d.AI_02.VALUE.bits, 0x424D5F6Bu);
  EXPECT_EQ(d.OO2_1.VALUE.bits, 0x424AAFB6u);
  // The difference of 1.34 exceeds DIFF_MAX 1.0 and has been timed since the cycle at time 0.
  // Seven steps make 8352274 ticks, still short of 9545456.
  for (int s = 1; s < 8; ++s) cycle(kSecond);
  EXPECT_EQ(d.OO2_1.STATUS, 0);
  // The eighth step makes the elapsed time equal to DIFF_TIME, and reaching it is enough to trip.
  // VALUE then switches to the substitute.
  cycle(kSecond);
  EXPECT_EQ(d.OO2_1.STATUS, 0x08);
  EXPECT_EQ(bits(f(d.OO2_1.VALUE)), bits(1111.0f));
  EXPECT_FALSE(d.OO2_1.NO_WARN);
  d.RAW_02 = 2234;
  cycle(kSecond);
  EXPECT_EQ(d.OO2_1.STATUS, 0);
  EXPECT_EQ(bits(f(d.OO2_1.VALUE)), bits(50.0f));
  EXPECT_TRUE(d.OO2_1.NO_WARN);
}

TEST_F(Program, OneCycleReportsEveryElementInStepOrder) {
  t.open();
  qvtest::Recording rec;
  cycle();
  const auto ev = rec.events();
  const auto s = qvtest::summarize(ev);
  // The message after the check is evaluated only on failure, so front() is not called on an empty
  // list.
  EXPECT_TRUE(s.faults.empty()) << s.faults.front();
  // The program's own call reports kind 6 alone, while every other element reports kind 1 and then
  // kind 6, hence 647 = 646 + 1.
  EXPECT_EQ(s.enter_reach, 646u);
  EXPECT_EQ(s.enter_execute, 647u);
  EXPECT_EQ(s.exits, 647u);
  EXPECT_EQ(s.max_depth, 3u);
  EXPECT_EQ(rec.dropped(), 0u);
  ASSERT_GE(ev.size(), 4u);
  EXPECT_EQ(ev[0].code, 804000u);
  EXPECT_EQ(ev[0].pointer, &d);
  EXPECT_EQ(ev[0].kind, 6u);
  EXPECT_EQ(ev[1].code, 879000u);
  EXPECT_EQ(ev[1].pointer, &d.RAW_I_1B0);
  EXPECT_EQ(ev[1].kind, 1u);
  EXPECT_EQ(ev[4].code, 807000u);  // after the UINT_TO_INT's kind 6 and Exit: the block call
  EXPECT_EQ(ev[4].pointer, reinterpret_cast<uint8_t*>(&d) + 0x034);
  EXPECT_EQ(ev[4].kind, 1u);
  EXPECT_EQ(ev[5].code, 807000u);
  EXPECT_EQ(ev[5].kind, 6u);
  EXPECT_EQ(ev.back().type, QVOOS_EVENT_EXIT);
  const std::vector<qvtest::Element> want = {
      {879000, 0x1B0}, {807000, 0x034}, {879000, 0x1B2}, {807000, 0x140}, {858000, 0x0A4}, {882000, 0x6B6},
      {879000, 0x5CC}, {864000, 0x6B4}, {807000, 0x640}, {882000, 0x6B2}, {879000, 0x52C}, {864000, 0x6B0},
      {807000, 0x5D0}, {858000, 0x530}, {879000, 0xAD8}, {879000, 0xADA}, {924000, 0xADC}, {879000, 0x6BA},
      {879000, 0x6B8}, {924000, 0xA34}, {882000, 0x1B8}, {879000, 0x1BA}, {864000, 0x1B6}, {807000, 0x1BC},
      {882000, 0x6BE}, {879000, 0x6BC}, {864000, 0x6C0}, {807000, 0x6C4}, {879000, 0x29C}, {807000, 0x22C},
      {879000, 0x310}, {807000, 0x2A0}, {879000, 0x384}, {807000, 0x314}, {885000, 0x388}, {879000, 0x734},
      {807000, 0x9C0}, {882000, 0xA30}, {879000, 0x736}, {864000, 0xA32}, {807000, 0x950}, {879000, 0x738},
      {807000, 0x8E0}, {885000, 0x73C}};
  // Only the program's direct steps are compared, so a block appears once however many elements it
  // reports inside. Swapping two steps fails here even if the resulting data is the same.
  EXPECT_EQ(qvtest::elements_of(ev, &d), want);
}

TEST_F(Program, ClosedGateMakesNoCallAndTheSameData) {
  // Copied after the fixture has run the initialisation, so both areas start equal and the second
  // needs no init call.
  auto other = std::make_unique<qv::InstanceData>(d);
  qvtest::TestEntry open{other.get(), sizeof *other};
  open.open();
  d.RAW_06 = 2234, d.RAW_02 = 2300, d.RAW_0E = 900, d.RAW_24 = 3000;
  other->RAW_06 = 2234, other->RAW_02 = 2300, other->RAW_0E = 900, other->RAW_24 = 3000;
  // Large enough for the 12 * 1940 = 23280 breakpoint reports expected. errors() counts stored
  // reports only, so a dropped error would upset the subtraction below.
  qvtest::Recording rec(64 * 1024);
  // Error reports are made whatever the gate says; count breakpoints only.
  auto reported = [&] { return rec.events().size() + rec.dropped() - rec.errors(); };
  for (int i = 0; i < 12; ++i) {
    // One advance serves both calls, so the timers in both areas read the same time. Twelve steps
    // also outlast the eight-second DIFF_TIME, so the trip of the RAW_06 and RAW_02 pair is
    // compared as well.
    qvbif_clock_advance(kSecond);
    const size_t before = reported();
    QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(&d, &t.entry);
    EXPECT_EQ(reported(), before) << "cycle " << i;
    QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(other.get(), &open.entry);
  }
  EXPECT_EQ(std::memcmp(&d, other.get(), sizeof d), 0);
  // Only the open run reported: 12 cycles of 1293 Enter and 647 Exit calls.
  EXPECT_EQ(reported(), 12u * (1293 + 647));
}

}  // namespace
