// The exit status of a qvsim run: one code per outcome, and the precedence
// by which the outcomes of several scenarios make the run's.
//
//   0  every scenario passed
//   1  an expectation failed
//   2  bad input: nothing ran (a scenario, a map, an option or the module)
//   3  a scenario was halted at a breakpoint (--break-at)
//   4  a scenario checked nothing (no expectation), and nothing failed
//   5  the run was interrupted
// Precedence, highest first: 2, 5, 1, 3, 4, 0.
#pragma once

#include "events.h"

namespace qvsim {

enum class ExitStatus : int { Passed = 0, Failed = 1, BadInput = 2, Halted = 3, NothingChecked = 4, Interrupted = 5 };

constexpr int precedence(ExitStatus s) {
  switch (s) {
    case ExitStatus::BadInput: return 5;
    case ExitStatus::Interrupted: return 4;
    case ExitStatus::Failed: return 3;
    case ExitStatus::Halted: return 2;
    case ExitStatus::NothingChecked: return 1;
    case ExitStatus::Passed: return 0;
  }
  return 0;
}

constexpr ExitStatus combine(ExitStatus a, ExitStatus b) { return precedence(a) >= precedence(b) ? a : b; }

constexpr ExitStatus exit_status(Outcome o) {
  switch (o) {
    case Outcome::Passed: return ExitStatus::Passed;
    case Outcome::Failed: return ExitStatus::Failed;
    case Outcome::Halted: return ExitStatus::Halted;
    case Outcome::NothingChecked: return ExitStatus::NothingChecked;
    case Outcome::Interrupted: return ExitStatus::Interrupted;
  }
  return ExitStatus::Failed;
}

}  // namespace qvsim
