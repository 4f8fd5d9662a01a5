// Writes that cannot have an effect are refused before anything runs;
// forces on names the program writes take effect where it writes them.
#include <bit>

#include "host_fixture.h"

namespace qvtest {
namespace {

struct Refusal {
  const char* line;
  const char* says;  // part of the message
};

TEST_F(Host, WritesThatCannotHaveAnEffectAreRefused) {
  const Refusal cases[] = {
      {"set AI_01.VALUE = 3.0", "copy of AI_01.VALUE_SEL), so a set would be overwritten before any element reads it; "
                                "write its host variables instead (ALL_NO_SUBST, ALL_SOURCE_OK, ERR_04, RAW_06)"},
      {"set AI_03.RAW = 2000", "(RAW_0C, RAW_08 -> MAX UINT -> UINT_TO_INT -> AI_03.RAW)"},
      {"set OO2_1.DIFF_WARN = 2.0", "(constant 0.5 percent), so a set would be overwritten before any element reads it; force it instead"},
      {"set MAX_1B8 = 7", "an element result the program computes in every cycle (RAW_0C, RAW_08 -> MAX UINT)"},
      {"set OO2_1.TON_WARN.Q = TRUE", "a timer field written in every cycle"},
      {"force AI_01.VALUE = 3.0", "cannot force AI_01.VALUE: AI_01.VALUE is an output copy of AI_01.VALUE_SEL, made right after "
                                  "that element without a report; force AI_01.VALUE_SEL instead"},
      {"force RED_1.LOW_OK = TRUE", "output copy of RED_1.UNDER_ANY (negated)"},
      {"force OO2_1.TON_WARN.IN = TRUE", "written by OO2_1 right before its timer runs"},
      {"release RAW_06", "RAW_06 is not forced here; release has nothing to do"},
  };
  for (const Refusal& c : cases) {
    const HostRun r = parse(std::string(c.line) + "\nexpect RAW_06 == 0\n");
    EXPECT_FALSE(r.parsed) << c.line;
    ASSERT_EQ(r.errors.size(), 1u) << c.line << "\n" << r.errors_text();
    EXPECT_NE(r.errors[0].find(":1: "), std::string::npos) << r.errors[0];
    EXPECT_NE(r.errors[0].find(c.says), std::string::npos) << r.errors[0];
  }
}

TEST_F(Host, ASetOfAForcedNameIsRefusedUntilItIsReleased) {
  const HostRun r = parse("force RAW_06 = 2234\nset RAW_06 = 2000\nrelease RAW_06\nset RAW_06 = 2000\n");
  ASSERT_EQ(r.errors.size(), 1u) << r.errors_text();
  EXPECT_NE(r.errors[0].find(":2: RAW_06 is being forced"), std::string::npos) << r.errors[0];
}

// Each case forces one name the program writes and checks what only that
// force, at its own point in the cycle, can give.
struct ForceCase {
  const char* name;
  const char* scenario;
};

class InCycleForce : public Host, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(InCycleForce, TakesEffectWhereTheProgramWrites) {
  const HostRun r = run(std::string("set RAW_06 = 2234\nset RAW_02 = 2274\n") + GetParam().scenario);
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_GT(r.result.expectations, 0u);
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Points, InCycleForce,
    ::testing::Values(
        // A block parameter, at the block's entry: DIFF_WARN above DIFF_MAX is a parameter error.
        ForceCase{"BlockParameter", "force OO2_1.DIFF_WARN = 2.0\nrun 1 cycle\nexpect OO2_1.STATUS == 16#80\n"
                                    "expect OO2_1.DIFF_WARN == 2.0\nrelease OO2_1.DIFF_WARN\nrun 1 cycle\n"
                                    "expect OO2_1.STATUS == 16#00\n"},
        // A timer's Q, at the timer's Exit, before the status reads it.
        ForceCase{"TimerQ", "force OO2_1.TON_FAULT.Q = TRUE\nrun 1 cycle\n"
                            "expect OO2_1.STATUS == 16#08 and OO2_1.VALUE == 1111.0 and OO2_1.VALID == FALSE\n"},
        // An element result exactly on the warning threshold: at least 0.5 warns.
        ForceCase{"OnTheThreshold", "force OO2_1.ABS_DIFF = 0.5\nrun 1 cycle\nexpect OO2_1.WARN_DIFF == TRUE\n"
                                    "force OO2_1.ABS_DIFF = 0.49999997\nrun 1 cycle\nexpect OO2_1.WARN_DIFF == FALSE\n"},
        // A program intermediate reaches its own block only: RAW_06 feeds AI_01 and AI_04.
        ForceCase{"ProgramIntermediate", "force RAW_I_1B0 = 669\nrun 1 cycle\nexpect AI_01.STATUS == 16#01\n"
                                         "expect AI_04.STATUS == 16#00 and AI_04.VALUE == 50.0\n"},
        // A block input the caller wrote, at the block's own entry.
        ForceCase{"BlockInput", "force OO2_1.VALID_2 = FALSE\nrun 1 cycle\nexpect OO2_1.STATUS == 16#04\n"
                                "expect AI_02.VALID == TRUE\n"},
        // A host variable, before every cycle.
        ForceCase{"HostVariable", "force ERR_04 = TRUE\nrun 2 cycles\nexpect AI_01.STATUS == 16#10\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Host, ARunWithoutInCycleForcesKeepsTheGateClosed) {
  struct GateWatch : qvsim::Listener {
    unsigned open_cycles = 0;
    void on_cycle_end(const qvsim::Where& w) override { open_cycles += w.gate_open; }
  } watch;
  const HostRun r = run("force RAW_06 = 2234\nrun 3 cycles\nexpect AI_01.VALID == TRUE\n", 100'000'000, {&watch});
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(watch.open_cycles, 0u);
  const HostRun forced = run("force OO2_1.ABS_DIFF = 0.5\nrun 2 cycles\nrelease OO2_1.ABS_DIFF\nrun 1 cycle\n"
                             "expect OO2_1.WARN_DIFF == TRUE\n", 100'000'000, {&watch});
  EXPECT_EQ(watch.open_cycles, 2u);  // the two cycles with the in-cycle force
}

}  // namespace
}  // namespace qvtest
