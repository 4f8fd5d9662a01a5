// Scenario input that cannot be run as written is refused before anything
// runs, at its line, with a message of bounded length.
#include "host_fixture.h"

namespace qvtest {
namespace {

// Runs scenario text and paths that must be refused through the parser alone, so no case reaches a
// cycle. A case passes when its fragment stands in the first error, so another mistake reported
// ahead of it fails the case. The last two tests cover an unknown name a mebibyte long, and paths
// that hold no scenario.
struct Refused {
  const char* name;
  std::string text;
  const char* says;
};

TEST_F(Host, InputThatCannotRunAsWrittenIsRefusedAtItsLine) {
  const std::string huge(1 << 20, '7');
  // The NUL case gives its length, 13, because a string built from the bare literal would end at
  // the NUL and lose the junk. In PastTheTimeRange a cycle of 1000000h is 3.6e18 ns: two fit below
  // 2^63 ns, about 9.22e18, and the third does not.
  const Refused cases[] = {
      {"NulByte", std::string("run 1s\0 junk\n", 13), ":1: the line holds a NUL byte"},
      {"NegativeCycles", "run -1 cycles\n", ":1: '-1' is not a number of cycles"},
      {"TooManyCycles", "run 18446744073709551615 cycles\n", ":1: '18446744073709551615' is not a number of cycles"},
      {"ZeroCycles", "run 0 cycles\n", "is not a number of cycles"},
      {"ZeroDuration", "run 0s\n", ":1: a duration of 0 runs nothing"},
      {"HugeRepeat", "repeat 1000000\nrepeat 1000\nrun 1 cycle\nend\nend\n", "expands past 200000 commands"},
      {"PastTheTimeRange", "run 1000000 cycles\nperiod 1000000h\nrun 3 cycles\n", ":3: here the scenario could pass the longest simulated time"},
      {"HugeValue", "set RAW_06 = " + huge + "\n", ":1: '7777777777"},
  };
  for (const Refused& c : cases) {
    const HostRun r = parse(c.text);
    EXPECT_FALSE(r.parsed) << c.name;
    ASSERT_FALSE(r.errors.empty()) << c.name;
    EXPECT_NE(r.errors[0].find(c.says), std::string::npos) << c.name << ": " << r.errors[0].substr(0, 300);
    for (const std::string& e : r.errors) EXPECT_LT(e.size(), 400u) << c.name;
  }
}

TEST_F(Host, AHugeUnknownNameIsRefusedWithoutASuggestionAndCut) {
  const HostRun r = parse("set " + std::string(1 << 20, 'R') + " = 1\n");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("unknown name 'RRRR"), std::string::npos);
  EXPECT_EQ(r.errors[0].find("did you mean"), std::string::npos);
  EXPECT_LT(r.errors[0].size(), 400u);
}

TEST_F(Host, AFolderOrAMissingFileIsNotAScenario) {
  std::vector<std::string> errors;
  // Both calls add to the same vector, so errors[0] belongs to the folder and errors[1] to the
  // missing file.
  EXPECT_FALSE(qvsim::parse_scenario(dir_.string(), map(), {}, errors));
  EXPECT_FALSE(qvsim::parse_scenario((dir_ / "missing.qvs").string(), map(), {}, errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find(": not a regular file"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find(": cannot read the file"), std::string::npos) << errors[1];
}

}  // namespace
}  // namespace qvtest
