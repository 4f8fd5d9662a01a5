// The on-delay timer on a stepped virtual clock, MAX over UINT, TIME
// construction and byte copy.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "qv32/qvbifoff_host.h"
#include "qv32/runtime_functions.h"
#include "runtime/ton.h"

namespace {

// One second in clock ticks; the times and delays below are all counted in ticks.
constexpr int64_t kSecond = 1193182;

// The clock is shared by the process, so it is set to 0 before and after each case; no case
// inherits another's time.
struct TonFixture : ::testing::Test {
  qv::Ton ton{};
  TonFixture() { qvbif_clock_set(0); }
  ~TonFixture() override { qvbif_clock_set(0); }
  // Moves the clock first and calls the timer afterwards, so the returned Q belongs to the new
  // time. With no advance given, the call happens at the same instant as the one before.
  bool step(bool in, int64_t pt, int64_t advance_before = 0) {
    qvbif_clock_advance(advance_before);
    ton.IN = in ? qv::kTrue : qv::kFalse;
    ton.PT = qv::time_of(pt);
    QV_fv_TON(&ton);
    return ton.Q;
  }
};

TEST_F(TonFixture, RisingEdgeStartsTheDelayAndQFollowsPt) {
  EXPECT_FALSE(step(false, 8 * kSecond));
  EXPECT_FALSE(step(true, 8 * kSecond, kSecond));           // t=1s: start
  EXPECT_FALSE(step(true, 8 * kSecond, 8 * kSecond - 1));   // one tick short
  EXPECT_TRUE(step(true, 8 * kSecond, 1));                  // exactly PT
  EXPECT_TRUE(step(true, 8 * kSecond, 100 * kSecond));      // holds
  EXPECT_FALSE(step(false, 8 * kSecond));                   // IN FALSE clears Q at once
  EXPECT_FALSE(step(true, 8 * kSecond, kSecond));           // re-trigger starts from zero
  EXPECT_FALSE(step(true, 8 * kSecond, 7 * kSecond));
  EXPECT_TRUE(step(true, 8 * kSecond, kSecond));
}

TEST_F(TonFixture, ZeroOrNegativePtGivesQWithInAtOnce) {
  EXPECT_TRUE(step(true, 0));
  EXPECT_FALSE(step(false, 0));
  EXPECT_TRUE(step(true, -5));
}

TEST_F(TonFixture, PtChangedWhileRunningIsFollowed) {
  // Starts the delay at t = 0. PT is taken from each call while the start stays, so lowering it to
  // 1 s after 2 s ends the delay without a new edge.
  step(true, 8 * kSecond);
  EXPECT_FALSE(step(true, 8 * kSecond, 2 * kSecond));
  EXPECT_TRUE(step(true, kSecond));  // 2 s elapsed, PT now 1 s
}

TEST_F(TonFixture, HugeTimesSaturateInsteadOfOverflowing) {
  // The delay starts 10 ticks below the largest time, and the saturated clock adds only those 10.
  // That is far short of PT, so Q stays FALSE; a sum that wrapped would put the clock behind the
  // start.
  qvbif_clock_set(std::numeric_limits<int64_t>::max() - 10);
  EXPECT_FALSE(step(true, std::numeric_limits<int64_t>::max()));
  qvbif_clock_advance(std::numeric_limits<int64_t>::max());  // saturates
  EXPECT_EQ(qvbif_clock_now(), std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(step(true, std::numeric_limits<int64_t>::max()));
  qvbif_clock_set(std::numeric_limits<int64_t>::min());  // behind the start: delay starts again
  EXPECT_FALSE(step(true, kSecond));
  EXPECT_TRUE(step(true, kSecond, kSecond));
}

TEST_F(TonFixture, RealTimeClockMovesForwardOnItsOwn) {
  qvbif_clock_set(5 * kSecond);
  qvbif_clock_set_mode(QVBIF_CLOCK_REAL);
  const int64_t a = qvbif_clock_now();
  EXPECT_GE(a, 5 * kSecond);
  // Waits for the next tick; this loop ends only because the real clock moves without being
  // advanced.
  while (qvbif_clock_now() == a) {
  }
  EXPECT_GT(qvbif_clock_now(), a);
  qvbif_clock_set_mode(QVBIF_CLOCK_VIRTUAL);
  // Back in virtual mode the clock stands still, so two reads in a row must agree.
  const int64_t frozen = qvbif_clock_now();
  EXPECT_EQ(qvbif_clock_now(), frozen);
  EXPECT_EQ(qvbif_clock_mode(), QVBIF_CLOCK_VIRTUAL);
}

// The first argument is the number of values that follow, and with none the result is 0. 40000 as
// a signed 16-bit value would be -25536 and lose to 3.
TEST(MaxUint, ComparesUnsigned) {
  EXPECT_EQ(QV_fs_MAX_UINT(2, 40000u, 3u), 40000u);
  EXPECT_EQ(QV_fs_MAX_UINT(2, 3u, 40000u), 40000u);
  EXPECT_EQ(QV_fs_MAX_UINT(2, 65535u, 0u), 65535u);
  EXPECT_EQ(QV_fs_MAX_UINT(3, 1u, 7u, 2u), 7u);
  EXPECT_EQ(QV_fs_MAX_UINT(0), 0u);
}

// The low half comes first: 9545456 is 8 * 1193182, a high half of 1 is 2^32, and all bits set
// read as -1 because the result is signed.
TEST(TimeConstruction, LowAndHighHalves) {
  EXPECT_EQ(qvtQwCnvUlL2SQw(9545456, 0), 8 * kSecond);
  EXPECT_EQ(qvtQwCnvUlL2SQw(0, 1), int64_t{1} << 32);
  EXPECT_EQ(qvtQwCnvUlL2SQw(0xFFFFFFFF, 0xFFFFFFFF), -1);
}

TEST(ByteCopy, CopiesLengthBytes) {
  const char src[] = "abcdef";
  char dst[7] = "......";
  // Exactly three bytes and no terminator are copied, so the dots behind them survive and dst's
  // own end still closes the string.
  qv_memcpy(dst, src, 3);
  EXPECT_STREQ(dst, "abc...");
  qv_memcpy(dst, src, 0);
  EXPECT_STREQ(dst, "abc...");
}

}  // namespace
