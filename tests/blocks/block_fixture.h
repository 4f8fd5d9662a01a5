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

  // One call with the gate open: its Enter and Exit counts, the bracket
  // invariants, and its elements (code, result offset) in order. Returns
  // the reports for further checks.
  std::vector<QvoosEvent> expect_reports(uint32_t enters, uint32_t exits, const std::vector<Element>& want) {
    t.open();
    Recording rec;
    run();
    t.close();
    const std::vector<QvoosEvent> ev = rec.events();
    const TraceSummary s = summarize(ev);
    EXPECT_TRUE(s.faults.empty()) << (s.faults.empty() ? "" : s.faults.front());
    EXPECT_EQ(s.enter_reach + s.enter_execute, enters);
    EXPECT_EQ(s.exits, exits);
    EXPECT_EQ(elements_of(ev, &r), want);
    return ev;
  }
};

}  // namespace qvtest
