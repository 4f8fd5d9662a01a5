// Scenarios: test cases as line-oriented files.
//
//   # comment                        period 100ms
//   set RAW_06 = 2234                force ERR_04 = TRUE      release ERR_04
//   run 8s | run 10 cycles           init [warm]              echo TEXT
//   expect OO2_1.STATUS == 16#08     expect AI_01.VALUE == 0.1 tolerance 1e-6
//   expect AI_01.VALUE bits 0x3DCE4D2F
//   wait OO2_1.VALID == FALSE within 9s
//   hold OO2_1.NO_WARN == TRUE for 7s
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "values.h"
#include "variable_map.h"

namespace qvsim {

enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Bits };

struct Condition {
  const Variable* var = nullptr;
  Op op = Op::Eq;
  Value value;
  std::optional<double> tolerance;
  std::string text;  // as written, for reports
};

struct Command {
  enum Kind { Set, Force, Release, ReleaseAll, Run, Expect, Wait, Hold, Init, Period, Echo } kind = Echo;
  int line = 0;
  const Variable* var = nullptr;
  Value value;
  Condition condition;
  int64_t duration_ns = 0;    // Run, Wait, Hold, Period
  uint64_t cycles = 0;        // Run with a cycle count
  uint32_t reason = 0;        // Init
  std::string text;           // Echo
};

struct Scenario {
  std::string path;
  std::vector<Command> commands;
};

// Parses a scenario file; every mistake is reported as "file:line: message".
std::optional<Scenario> parse_scenario(const std::string& path, const VariableMap& map,
                                       std::vector<std::string>& errors);

bool holds(const Condition& c, const Value& actual);

}  // namespace qvsim
