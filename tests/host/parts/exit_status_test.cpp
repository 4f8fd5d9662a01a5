// The exit status: each outcome's number, and for any two results the one
// that wins, in both orders, highest first 2, 5, 1, 3, 4, 0.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "exit_status.h"

namespace qvsim {
namespace {

TEST(ExitStatus, EveryPairGivesTheHigherInTheOrderBadInterruptedFailedHaltedEmptyPassed) {
  // Position in this array is the rank, not the size of the number: 2 beats 5, and 0 gives way to
  // all the others. A new status has to be placed at its rank here.
  const int kHighestFirst[] = {2, 5, 1, 3, 4, 0};
  // k starts at i, so each status also meets itself, and entry i is the expected winner of each of
  // the 21 pairs. With i = 1 and k = 2 the pair is 5 and 1, and both argument orders must give 5.
  for (size_t i = 0; i < std::size(kHighestFirst); ++i)
    for (size_t k = i; k < std::size(kHighestFirst); ++k) {
      const auto high = static_cast<ExitStatus>(kHighestFirst[i]), low = static_cast<ExitStatus>(kHighestFirst[k]);
      EXPECT_EQ(static_cast<int>(combine(high, low)), kHighestFirst[i]) << kHighestFirst[i] << " then " << kHighestFirst[k];
      EXPECT_EQ(static_cast<int>(combine(low, high)), kHighestFirst[i]) << kHighestFirst[k] << " then " << kHighestFirst[i];
    }
}

TEST(ExitStatus, EachOutcomeHasItsOwnNumber) {
  const std::pair<Outcome, int> kNumbers[] = {{Outcome::Passed, 0},         {Outcome::Failed, 1},
                                              {Outcome::Halted, 3},         {Outcome::NothingChecked, 4},
                                              {Outcome::Interrupted, 5}};
  for (const auto& [outcome, number] : kNumbers) EXPECT_EQ(static_cast<int>(exit_status(outcome)), number) << number;
  // None of the outcomes in the table gives 2, so this number is checked on the enumerator itself.
  EXPECT_EQ(static_cast<int>(ExitStatus::BadInput), 2);
}

}  // namespace
}  // namespace qvsim
