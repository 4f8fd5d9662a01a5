// Every test case starts from the same platform state, whatever ran before
// it and in whatever order: the clock at 0 and virtual, no sink installed,
// no error counted. (Registered areas are each case's own to undo.)
#include <gtest/gtest.h>

#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"

namespace {

class FreshState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    qvbif_clock_set_mode(QVBIF_CLOCK_VIRTUAL);
    qvbif_clock_set(0);
    qvoos_set_sink(nullptr);
    qvoos_reset_error_count();
  }
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
  return true;
}();

}  // namespace
