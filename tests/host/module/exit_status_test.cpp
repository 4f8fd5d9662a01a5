// The exit status of a run: one code per outcome, and of several scenarios
// the one that matters most.
#include <gtest/gtest.h>

#include "exit_status.h"

namespace qvtest {
namespace {

using qvsim::ExitStatus;
using qvsim::Outcome;

TEST(ExitStatus, EachOutcomeHasItsCode) {
  const std::pair<Outcome, int> cases[] = {{Outcome::Passed, 0},  {Outcome::Failed, 1},         {Outcome::Halted, 3},
                                           {Outcome::NothingChecked, 4}, {Outcome::Interrupted, 5}};
  for (const auto& [outcome, code] : cases) EXPECT_EQ(static_cast<int>(qvsim::exit_status(outcome)), code) << code;
  EXPECT_EQ(static_cast<int>(ExitStatus::BadInput), 2);
}

TEST(ExitStatus, SeveralScenariosGiveTheCodeThatMattersMost) {
  // Highest first: bad input, interrupted, failed, halted, checked nothing, passed.
  const int order[] = {2, 5, 1, 3, 4, 0};
  for (int a : order)
    for (int b : order) {
      int first = -1;
      for (int c : order)
        if (first < 0 && (c == a || c == b)) first = c;
      EXPECT_EQ(static_cast<int>(qvsim::combine(static_cast<ExitStatus>(a), static_cast<ExitStatus>(b))), first)
          << a << " with " << b;
    }
}

}  // namespace
}  // namespace qvtest
