// What the image shows around a force of each kind: the forced value at
// once (before any cycle), after every cycle while it is forced, and the
// program's own value again from the first cycle after the release.
#include "host_fixture.h"

namespace qvtest {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ForceKind {
  const char* name;
  const char* var;
  const char* forced;
  const char* released;  // the program's value in a cycle after the release
};

class ForcedImage : public Host, public ::testing::WithParamInterface<ForceKind> {};

TEST_P(ForcedImage, ShowsTheForceAtOnceInEveryCycleAndNotAfterTheRelease) {
  const ForceKind& k = GetParam();
  const std::string v = k.var;
  const HostRun r = run("set RAW_06 = 2234\nset RAW_02 = 2274\nrun 1 cycle\nexpect " + v + " == " + k.released +
                        "\nforce " + v + " = " + k.forced + "\nexpect " + v + " == " + k.forced +  // at once
                        "\nrun 1 cycle\nexpect " + v + " == " + k.forced + "\nrun 2 cycles\nexpect " + v + " == " +
                        k.forced + "\nrelease " + v + "\nrun 1 cycle\nexpect " + v + " == " + k.released +
                        "\nforce " + v + " = " + k.forced + "\nrun 1 cycle\nrelease all\nrun 1 cycle\nexpect " + v +
                        " == " + k.released + "\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.expectations, 6u);
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    EveryPoint, ForcedImage,
    ::testing::Values(ForceKind{"BlockParameter", "OO2_1.DIFF_WARN", "2.0", "0.5"},
                      ForceKind{"BlockInput", "OO2_1.VALID_2", "FALSE", "TRUE"},
                      ForceKind{"BlockEnable", "AI_01.ENO", "FALSE", "TRUE"},
                      ForceKind{"ElementResult", "OO2_1.ABS_DIFF", "0.5", "1.3431816"},
                      ForceKind{"ProgramIntermediate", "RAW_I_1B0", "669", "2234"},
                      ForceKind{"TimerOutput", "OO2_1.TON_FAULT.Q", "TRUE", "FALSE"}),
    [](const auto& info) { return std::string(info.param.name); });

// A host variable keeps a forced value after the release (nothing else
// writes it) until it is set; while forced, the force wins every cycle.
TEST_F(Host, AReleasedHostVariableKeepsItsValueUntilItIsSet) {
  const HostRun r = run("force RAW_06 = 669\nexpect RAW_06 == 669\nrun 1 cycle\nexpect AI_01.STATUS == 16#01\n"
                        "release RAW_06\nrun 1 cycle\nexpect RAW_06 == 669\nset RAW_06 = 2234\nrun 1 cycle\n"
                        "expect RAW_06 == 2234 and AI_01.STATUS == 16#00\n"
                        "force RAW_06 = 669\nforce RAW_06 = 700\nrun 1 cycle\nexpect RAW_06 == 700\n"
                        "release RAW_06\nset RAW_06 = 2234\nrun 1 cycle\nexpect RAW_06 == 2234\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

// An init writes every value afresh; the forces stay and take effect again
// at their points in the next cycle.
TEST_F(Host, ForcesOutliveAnInit) {
  const HostRun r = run("set RAW_06 = 2234\nforce RAW_06 = 669\nforce OO2_1.ABS_DIFF = 0.5\nrun 1 cycle\ninit\n"
                        "run 1 cycle\nexpect RAW_06 == 669 and AI_01.STATUS == 16#01\nexpect OO2_1.ABS_DIFF == 0.5\n"
                        "init reason 1\nrun 1 cycle\nexpect RAW_06 == 669 and OO2_1.ABS_DIFF == 0.5\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

TEST_F(Host, NamesWithNoForcePointAreRefusedWithWhatToForceInstead) {
  const std::pair<const char*, const char*> cases[] = {
      {"force AI_01.VALUE = 1.0", "cannot force AI_01.VALUE: AI_01.VALUE is an output copy of AI_01.VALUE_SEL"},
      {"force OO2_1.TON_FAULT.IN = TRUE",
       "cannot force OO2_1.TON_FAULT.IN: OO2_1.TON_FAULT.IN is written by OO2_1 right before its timer runs"},
      {"force OO2_1.TON_FAULT.PT = 1s", "force the element result it is written from, or OO2_1.TON_FAULT.Q"},
      {"release OO2_1.ABS_DIFF", "OO2_1.ABS_DIFF is not forced here; release has nothing to do"},
  };
  for (const auto& [line, says] : cases) {
    const HostRun r = parse(std::string(line) + "\n");
    ASSERT_EQ(r.errors.size(), 1u) << line << "\n" << r.errors_text();
    EXPECT_TRUE(has(r.errors[0], says)) << r.errors[0];
  }
  // A refused set ends with what to do instead, and offers a force only where one can take effect.
  const std::pair<const char*, const char*> ends[] = {
      {"set RAW_I_1B0 = 1", "; write its host variables instead (RAW_06), or force it"},
      {"set AI_01.VALUE = 1.0", "; write its host variables instead (ALL_NO_SUBST, ALL_SOURCE_OK, ERR_04, RAW_06)"},
      {"set OO2_1.TON_FAULT.IN = TRUE", "; write its host variables instead (ALL_NO_SUBST, ALL_SOURCE_OK, ERR_01, ERR_04, RAW_02, RAW_06)"},
      {"set OO2_1.TON_FAULT.Q = TRUE", ", or force it"},
      {"set OO2_1.DIFF_WARN = 1.0", "so a set would be overwritten before any element reads it; force it instead"},
  };
  for (const auto& [line, tail] : ends) {
    const HostRun r = parse(std::string(line) + "\n");
    ASSERT_EQ(r.errors.size(), 1u) << line << "\n" << r.errors_text();
    const std::string& e = r.errors[0];
    EXPECT_TRUE(e.size() >= std::string(tail).size() && e.ends_with(tail)) << e;
  }
  // After release all nothing is forced: a set is taken again.
  EXPECT_TRUE(parse("force RAW_06 = 669\nforce OO2_1.ABS_DIFF = 0.5\nrelease all\nset RAW_06 = 1\n").parsed);
  EXPECT_FALSE(parse("force RAW_06 = 669\nforce OO2_1.ABS_DIFF = 0.5\nrelease OO2_1.ABS_DIFF\nset RAW_06 = 1\n").parsed);
}

}  // namespace
}  // namespace qvtest
