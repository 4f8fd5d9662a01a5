// A condition typed without spaces around its operators (as watch
// expressions are) reads as the spaced one does, in every command that
// takes a condition; an operator that is none is still refused.
#include <string>

#include "host_fixture.h"

namespace qvtest {
namespace {

struct Written {
  const char* spaced;
  const char* tight;
};

TEST_F(Host, ConditionsWithoutSpacesReadAsTheSpacedOnes) {
  // After one cycle: AI_01.VALUE 50, AI_02.VALUE 51.34318, OO2_1.STATUS 16#00.
  const Written lines[] = {
      {"expect OO2_1.STATUS == 16#00", "expect OO2_1.STATUS==16#00"},
      {"expect OO2_1.VALUE == 50.6715927 tolerance 1e-5", "expect OO2_1.VALUE==50.6715927 tolerance 1e-5"},
      {"expect AI_01.VALUE < AI_02.VALUE and AI_01.VALID == TRUE", "expect AI_01.VALUE<AI_02.VALUE and AI_01.VALID==TRUE"},
      {"expect AI_01.VALUE >= -0.5", "expect AI_01.VALUE>=-0.5"},
      {"expect AI_01.VALUE = 50.0", "expect AI_01.VALUE=50.0"},
      {"expect AI_01.VALUE != 50.0", "expect AI_01.VALUE!=50.0"},                                      // fails
      {"expect AI_01.VALUE <> 50.0 or AI_02.VALUE <= 51.0", "expect AI_01.VALUE<>50.0 or AI_02.VALUE<=51.0"},  // fails
      {"expect AI_02.VALUE > 51.34318 or AI_01.VALUE > 50", "expect AI_02.VALUE>51.34318 or AI_01.VALUE>50"},  // fails
      {"wait OO2_1.STATUS == 16#08 within 9s", "wait OO2_1.STATUS==16#08 within 9s"},
      {"hold OO2_1.VALID == FALSE for 1s", "hold OO2_1.VALID==FALSE for 1s"},
  };
  std::string spaced = "set RAW_06 = 2234\nset RAW_02 = 2274\nrun 1 cycle\n", tight = spaced;
  for (const Written& w : lines) spaced += std::string(w.spaced) + "\n", tight += std::string(w.tight) + "\n";
  const HostRun a = run(spaced), b = run(tight);
  ASSERT_TRUE(a.parsed) << a.errors_text();
  ASSERT_TRUE(b.parsed) << b.errors_text();
  EXPECT_EQ(a.result.expectations, 10u);
  EXPECT_EQ(a.result.failures, 3u) << a.output;
  EXPECT_EQ(b.result.expectations, a.result.expectations);
  EXPECT_EQ(b.result.failures, a.result.failures) << b.output;
  // A failure quotes the condition as it was written.
  EXPECT_NE(b.output.find(":9: expected AI_01.VALUE!=50.0, actual AI_01.VALUE = 50"), std::string::npos) << b.output;
  EXPECT_NE(b.output.find(":11: expected AI_02.VALUE>51.34318 or AI_01.VALUE>50, actual"), std::string::npos) << b.output;
}

TEST_F(Host, TightOperatorsThatAreNoneAreRefused) {
  const HostRun r = parse(
      "expect AI_01.VALUE=>1\n"
      "expect AI_01.VALUE==\n"
      "expect AI_01.VALUE==1and AI_01.VALID==TRUE\n"
      "expect AI_01.VALUE!1\n");
  ASSERT_FALSE(r.parsed);
  const std::string e = r.errors_text();
  EXPECT_NE(e.find(":1: unknown comparison '=>'"), std::string::npos) << e;
  EXPECT_NE(e.find(":2: expected a comparison"), std::string::npos) << e;
  EXPECT_NE(e.find(":3: '1and' is not a REAL"), std::string::npos) << e;
  EXPECT_NE(e.find(":4: unknown comparison '!'"), std::string::npos) << e;
}

}  // namespace
}  // namespace qvtest
