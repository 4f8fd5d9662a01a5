// Comparisons mean what they mean in the program; conditions join them.
#include <bit>
#include <cmath>

#include "condition.h"
#include "host_fixture.h"

namespace qvtest {
namespace {

using qvsim::Value;
using qvsim::VarType;

// Builds a REAL value from the float's own bits; converting the number instead would turn 1.5 into
// 1.
Value real(float f) { return {VarType::Real, std::bit_cast<uint32_t>(f)}; }

struct ComparisonCase {
  const char* text;  // NAME OP OPERAND [tolerance X], NAME being X (a REAL) or T (a TIME) or B (a BOOL)
  // Only the raw part is read below; the type used is that of the variable named in the text.
  Value x;
  bool holds;
};

// Parses and evaluates conditions directly, with no script run, so values such as NaN and infinity
// can be given to a variable as they are.
TEST_F(Host, ComparisonsFollowTheProgramsRules) {
  const float nan = std::nanf("");
  // A written nan is matched by == and !=, while the ordering operators are false whenever a NaN
  // takes part. With a tolerance of 1ms, 1193.18 ticks, a difference of 1193 holds and 1194 does
  // not. A BOOL byte of 2 equals TRUE, and "bits" still sees the 2.
  const ComparisonCase cases[] = {
      {"AI_01.VALUE < nan", real(1.0f), false},
      {"AI_01.VALUE >= nan", real(1.0f), false},
      {"AI_01.VALUE <= nan", real(nan), false},
      {"AI_01.VALUE == nan", real(nan), true},
      {"AI_01.VALUE != nan", real(nan), false},
      {"AI_01.VALUE == nan", real(1.0f), false},
      {"AI_01.VALUE == inf tolerance 0.001", real(INFINITY), true},
      {"AI_01.VALUE == -inf tolerance 0.001", real(INFINITY), false},
      {"AI_01.VALUE == 1.0 tolerance 0.5", real(nan), false},
      {"AI_01.VALUE != 1.0 tolerance 0.5", real(1.4f), false},
      {"AI_01.VALUE == 50.125", real(50.125f), true},
      {"AI_01.VALUE == 0.1", real(0.1f), true},  // the same float as written
      {"AI_01.VALUE > -0.0", real(0.0f), false},
      {"AI_01.VALUE bits 0x80000000", real(-0.0f), true},
      {"AI_01.VALUE == 0.0", real(-0.0f), true},
      {"OO2_1.DIFF_TIME == 8s", {VarType::Time, 9545456}, true},
      {"OO2_1.DIFF_TIME == 9545457ticks", {VarType::Time, 9545456}, false},
      {"OO2_1.DIFF_TIME == 8s tolerance 1ms", {VarType::Time, 9545456 + 1193}, true},
      {"OO2_1.DIFF_TIME == 8s tolerance 1ms", {VarType::Time, 9545456 + 1194}, false},
      {"OO2_1.DIFF_TIME > 8s", {VarType::Time, 9545457}, true},
      {"AI_01.VALID == TRUE", {VarType::Bool, 2}, true},
      {"AI_01.VALID bits 0x02", {VarType::Bool, 2}, true},
      {"AI_01.VALID == FALSE", {VarType::Bool, 2}, false},
  };
  for (const ComparisonCase& c : cases) {
    std::string text = c.text, error;
    std::vector<std::string> words;
    for (size_t a = 0, b; a < text.size(); a = b + 1) {
      b = text.find(' ', a);
      if (b == std::string::npos) b = text.size();
      words.push_back(text.substr(a, b - a));
    }
    const auto cond = qvsim::parse_condition(words, 0, words.size(), map(), error);
    // Must stop here on a refusal, because cond is dereferenced below.
    ASSERT_TRUE(cond) << c.text << ": " << error;
    // Gives the same raw value whatever variable is asked for, which works because each case names
    // a single variable.
    const qvsim::Reader read = [&](const qvsim::Variable& v) { return Value{v.type, c.x.raw}; };
    EXPECT_EQ(qvsim::holds(*cond, read), c.holds) << c.text;
  }
}

TEST_F(Host, AndBindsTighterThanOrAndVariablesCompareWithVariables) {
  const HostRun r = run(
      "set RAW_06 = 2234\nset RAW_02 = 2234\nrun 1 cycle\n"
      "expect AI_01.VALUE == AI_02.VALUE\n"
      "expect AI_01.VALUE == AI_04.VALUE and AI_01.VALID == TRUE\n"
      "expect AI_01.VALID == FALSE and AI_02.VALID == FALSE or OO2_1.VALUE == 50.0\n"
      "expect AI_01.VALID == FALSE or AI_02.VALID == FALSE and OO2_1.VALUE == 50.0\n"
      "expect AI_01.VALUE < AI_02.VALUE\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.expectations, 5u);
  EXPECT_EQ(r.result.failures, 2u) << r.output;
  // The message starts from the script's line number and lists the actual value of every variable
  // in the condition, in the order they appear.
  EXPECT_NE(r.output.find(":7: expected AI_01.VALID == FALSE or AI_02.VALID == FALSE and OO2_1.VALUE == 50.0, actual "
                          "AI_01.VALID = TRUE, AI_02.VALID = TRUE, OO2_1.VALUE = 50"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(":8: expected AI_01.VALUE < AI_02.VALUE"), std::string::npos) << r.output;
}

// If these were accepted, part of the line would have no effect and the expectation would seem to
// check more than it does.
TEST_F(Host, ConditionsThatWouldBeIgnoredAreRefused) {
  // 1e39 is beyond the largest float, about 3.4e38. Two comparisons with no joining word are
  // refused, so the second is not silently dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"expect AI_01.VALUE < 3 tolerance 1", "a tolerance applies to == and != only"},
      {"expect AI_01.VALID == TRUE tolerance 1", "a tolerance applies to REAL and TIME values only"},
      {"expect AI_01.VALUE == 1e39", "out of range for REAL"},
      {"expect AI_01.VALUE == 1.0 and", "expected a comparison"},
      {"expect AI_01.VALUE == 1.0 AI_02.VALUE == 1.0", "join comparisons with 'and' or 'or'"},
      {"expect AI_01.VALUE ~ 1.0", "unknown comparison '~'"},
  };
  for (const auto& [line, says] : cases) {
    const HostRun r = parse(std::string(line) + "\n");
    // Exactly one error per line, with no follow-on messages; the test must stop otherwise, as
    // errors[0] is read next.
    ASSERT_EQ(r.errors.size(), 1u) << line;
    EXPECT_NE(r.errors[0].find(says), std::string::npos) << r.errors[0];
  }
}

TEST_F(Host, ABoolTakesARawByteAndAnyNonZeroByteIsTrue) {
  // Sets the byte to 2 and expects the same 2 after a cycle, so the value is not normalised to 1
  // on the way in, while the program still treats it as true.
  const HostRun r = run("set RAW_06 = 2234\nset ERR_04 = 16#02\nrun 1 cycle\nexpect ERR_04 bits 0x02\n"
                        "expect AI_01.CH_ERR == TRUE\nexpect AI_01.STATUS == 16#10\n");
  // Zero failures says something only about a script that parsed, so this is checked first.
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

}  // namespace
}  // namespace qvtest
