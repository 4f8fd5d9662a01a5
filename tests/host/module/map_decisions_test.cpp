// The decisions the built map names, against the block bodies as read by
// hand; #decision lines read, and refused at their line.
#include "module_fixture.h"

namespace qvtest {
namespace {

using Host = ModuleHost;

// The decision of an element written out: "AND VALID_INT,!TON_WARN.Q".
std::string decision_of(const qvsim::VariableMap& m, const std::string& field) {
  const qvsim::Variable* v = m.find(field);
  const qvsim::ElementInfo* e = v ? m.element_at(v->offset) : nullptr;
  if (!e) return "no element";
  std::string out = e->op;
  for (size_t k = 0; k < e->operands.size(); ++k)
    out += (k ? "," : " ") + std::string(e->operands[k].negated ? "!" : "") + e->operands[k].field;
  return out;
}

// Read off the bodies' source lines (blocks/*.cpp, program/program.cpp).
TEST_F(Host, TheMapNamesEachDecisionsOperandsAsTheBodiesWriteThem) {
  const std::pair<const char*, const char*> cases[] = {
      // one-out-of-two: both of its decisions, one with a timer's Q negated
      {"OO2_1.BOTH_VALID", "AND OO2_1.VALID_1,OO2_1.VALID_2"},
      {"OO2_1.NO_WARN_INT", "AND OO2_1.VALID_INT,!OO2_1.TON_WARN.Q"},
      {"OO2_2.NO_WARN_INT", "AND OO2_2.VALID_INT,!OO2_2.TON_WARN.Q"},
      // analog input: both of its decisions, an OR of three and an OR of two
      {"AI_03.PARAM_ERR", "OR AI_03.ORDER_ERR,AI_03.RANGE_EQ,AI_03.LIMIT_EQ"},
      {"AI_11.USE_SCALED", "OR AI_11.NO_SUBST,AI_11.VALID_INT"},
      // redundant input: all ten of RED_1, an AND of four with three negated
      {"RED_1.UNDER_ANY", "OR RED_1.UNDER_1,RED_1.UNDER_2"},
      {"RED_1.FAULT_2", "OR RED_1.CH_ERR_2,RED_1.UNDER_2,RED_1.OVER_2"},
      {"RED_1.FAULT_1", "OR RED_1.CH_ERR_1,RED_1.UNDER_1,RED_1.OVER_1"},
      {"RED_1.OVER_ANY", "OR RED_1.OVER_2,RED_1.OVER_1"},
      {"RED_1.FAULT_BOTH", "AND RED_1.FAULT_2,RED_1.FAULT_1"},
      {"RED_1.CH_ERR_ANY", "OR RED_1.CH_ERR_1,RED_1.CH_ERR_2"},
      {"RED_1.CH_ERR_BOTH", "AND RED_1.CH_ERR_2,RED_1.CH_ERR_1"},
      {"RED_1.PARAM_ERR", "OR !RED_1.ORDER_OK,RED_1.RANGE_EQ,RED_1.LIMIT_EQ"},
      {"RED_1.VALID_INT", "AND !RED_1.FAULT_2,!RED_1.FAULT_1,RED_1.SOURCE_OK,!RED_1.PARAM_ERR"},
      {"RED_1.USE_SCALED", "AND !RED_1.PARAM_ERR,RED_1.SOURCE_OK,!RED_1.FAULT_BOTH"},
      {"RED_2.PARAM_ERR", "OR !RED_2.ORDER_OK,RED_2.RANGE_EQ,RED_2.LIMIT_EQ"},
      // median: all twelve of MED_1, timers' Q as operands
      {"MED_1.WARN_ANY", "OR MED_1.TON_WARN_12.Q,MED_1.TON_WARN_13.Q,MED_1.TON_WARN_23.Q"},
      {"MED_1.DEV_2", "AND MED_1.TON_FAULT_12.Q,MED_1.TON_FAULT_23.Q"},
      {"MED_1.USE_2", "AND MED_1.VALID_2,!MED_1.DEV_2"},
      {"MED_1.DEV_1", "AND MED_1.TON_FAULT_12.Q,MED_1.TON_FAULT_13.Q"},
      {"MED_1.USE_1", "AND MED_1.VALID_1,!MED_1.DEV_1"},
      {"MED_1.DEV_3", "AND MED_1.TON_FAULT_23.Q,MED_1.TON_FAULT_13.Q"},
      {"MED_1.USE_3", "AND MED_1.VALID_3,!MED_1.DEV_3"},
      {"MED_1.CROSS_FAIL", "AND !MED_1.FEW_AGREE,!MED_1.FEW_VALID,MED_1.USED_LE1"},
      {"MED_1.ERR_INVALID", "OR MED_1.FEW_VALID,MED_1.CROSS_FAIL"},
      {"MED_1.ERR_DIFF", "OR MED_1.FEW_AGREE,MED_1.CROSS_FAIL"},
      {"MED_1.VALID_NO_DIFF", "AND MED_1.VALID_INT,!MED_1.WARN_ANY"},
      {"MED_1.NO_WARN_INT", "AND MED_1.VALID_INT,!MED_1.TWO_USED,MED_1.VALID_NO_DIFF"},
      {"MED_2.DEV_3", "AND MED_2.TON_FAULT_23.Q,MED_2.TON_FAULT_13.Q"},
      // the program body's own
      {"ERR_AND_6B4", "AND ERR_1C,ERR_11"},
      {"ERR_AND_6B0", "AND ERR_1A,ERR_1B"},
      {"ERR_AND_1B6", "AND ERR_0B,ERR_0A"},
      {"ERR_AND_6C0", "AND ERR_0B,ERR_0A"},
      {"ERR_AND_A32", "AND ERR_26,ERR_27"},
      // not decisions: a NOT, a comparison, a SEL whose selector is one field
      {"AI_01.SOURCE_ERR", ""},
      {"OO2_1.WARN_DIFF", ""},
      {"OO2_1.VALUE_SEL", ""},
  };
  ASSERT_TRUE(map().names_decisions());
  for (const auto& [field, decision] : cases) EXPECT_EQ(decision_of(map(), field), decision) << field;
  // 12 analog inputs of 2, two pairs of 2, two medians of 12, two redundant
  // inputs of 10, and the program's 5.
  size_t count = 0;
  for (const auto& e : map().elements()) count += !e.operands.empty();
  EXPECT_EQ(count, 12u * 2 + 2 * 2 + 2 * 12 + 2 * 10 + 5);
}

TEST_F(Host, DecisionLinesAreReadInTheirBlockAndRefusedAtTheirLine) {
  const std::string head =
      "qvmap\t3\t64\nblock\t0x010\t16\tAiR\tAI_01\t7\tRAW_02\n"
      "var\t0x010\t1\tBOOL\tAI_01.A\tinternal\t0x0\t-\t-\nvar\t0x011\t1\tBOOL\tAI_01.B\tinternal\t0x0\t-\t-\n"
      "var\t0x012\t1\tBOOL\tAI_01.C\tinternal\t0x0\t-\t-\nvar\t0x014\t2\tINT\tAI_01.N\tinternal\t0x0\t-\t-\n"
      "element\t12\t0x012\tAI_01.C\nelement\t13\t0x014\tAI_01.N\n";
  std::string error;
  const auto fine = qvsim::VariableMap::parse(head + "#decision\t0x012\tOR\t!A,B\n#decisions are comments\n", "d.vars", error);
  ASSERT_TRUE(fine) << error;
  EXPECT_EQ(decision_of(*fine, "AI_01.C"), "OR !AI_01.A,AI_01.B");
  EXPECT_EQ(decision_of(*fine, "AI_01.N"), "");
  const auto none = qvsim::VariableMap::parse(head, "d.vars", error);
  ASSERT_TRUE(none) << error;
  EXPECT_FALSE(none->names_decisions());
  const std::pair<const char*, const char*> cases[] = {
      {"#decision\t0x012\tXOR\tA,B\n", ":9: a decision's operator is AND or OR, not 'XOR'"},
      {"#decision\t0x012\tAND\tA\n", ":9: a decision has two operands at least"},
      {"#decision\t0x012\tAND\tA,\n", ":9: a decision's operand has no name"},
      {"#decision\t0x012\tAND\tA,B,A,B,A,B,A,B,A\n", ":9: a decision has 8 operands at most"},
      {"#decision\t0x012\tAND\n", ":9: a #decision line has 4 fields, this one 3"},
      {"#decision\t0x040\tAND\tA,B\n", ":9: unreadable #decision line"},
      {"#decision\t0x011\tAND\tA,C\n", ":9: the decision at 0x011 is on no element with a BOOL result"},
      {"#decision\t0x014\tAND\tA,C\n", ":9: the decision at 0x014 is on no element with a BOOL result"},
      {"#decision\t0x012\tAND\tA,N\n", ":9: the decision of AI_01.C names AI_01.N, which is no BOOL variable"},
      {"#decision\t0x012\tAND\tA,Z\n", ":9: the decision of AI_01.C names AI_01.Z, which is no BOOL variable"},
      {"#decision\t0x012\tAND\tA,B\n#decision\t0x012\tOR\tA,B\n", ":10: a second decision for AI_01.C"},
  };
  for (const auto& [line, says] : cases) {
    EXPECT_FALSE(qvsim::VariableMap::parse(head + line, "d.vars", error)) << line;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace qvtest
