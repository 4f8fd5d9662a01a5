// A block record of the test's own with a debug gate and a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"
#include "support/trace.h"

namespace qvtest {

inline constexpr int64_t kSecond = 1193182;
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class Record>
struct BlockFixture : ::testing::Test {
  Record r{};
  TestEntry t{&r, sizeof r};
  BlockFixture() {
    qvbif_clock_set(0);
    qvoos_reset_error_count();
  }
  // One call of the block; the clock first moves on by advance ticks.
  void run(int64_t advance = 0) {
    qvbif_clock_advance(advance);
    qv::Block<Record>::function(&r, &t.entry);
  }
  uint32_t errors() const { return qvoos_error_count(); }
};

}  // namespace qvtest
