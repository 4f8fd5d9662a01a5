// The "# verifies:" tags: which checks verify which requirements (a file's
// own tags, a check's line, an including file's tags, a repeat's copies),
// the tags refused at their line, and comments that only look like one.
#include <map>
#include <utility>

#include "host_fixture.h"

namespace qvtest {
namespace {

using Ids = std::vector<std::string>;

// Parses scenarios written to the test's folder and compares the requirement ids that end up on
// each command and on the scenario as a whole. Tags reach a check from its own line, from tag
// lines anywhere in its file and from the file that includes it, while commands that check nothing
// carry none. The other tests pin where a tag may stand, how its ids are spelled and which
// comments are no tag at all.
class Tags : public Host {
 protected:
  // Hands back the parsed scenario itself, since these tests look at its commands and never run
  // them. On a refusal the result is empty and the reasons are in errors.
  static std::optional<qvsim::Scenario> read(const std::string& path, std::vector<std::string>& errors) {
    return qvsim::parse_scenario(path, map(), {}, errors);
  }
};

TEST_F(Tags, EachCheckVerifiesItsLinesTagsAndThoseOfItsFilesAndTheFilesIncludingThem) {
  file("inc.qvs",
       "#verifies: I-1\n"
       "expect OO2_1.VALID == TRUE # verifies: IL-1\n");
  const std::string path = file("main.qvs",
                                "# verifies: F-1\n"
                                "set RAW_06 = 2234\n"
                                "run 1 cycle  # verifies this later\n"
                                "expect OO2_1.VALID == TRUE # verifies: L-1, L-2\n"
                                "wait OO2_1.VALID == TRUE within 1s  #verifies: F-1 L-3\n"
                                "hold OO2_1.VALID == TRUE for 1s\n"
                                "expect errors >= 0   # verifies:L-4,L-1\n"
                                "expect OO2_1.VALID == TRUE # see verifies: X-1\n"
                                "repeat 2\n"
                                "expect OO2_1.VALID == TRUE #  verifies: R-1\n"
                                "end\n"
                                "include inc.qvs\n"
                                "# verifies: F-2\n");
  std::vector<std::string> errors;
  const auto s = read(path, errors);
  ASSERT_TRUE(s) << errors[0];
  // file:line -> what each of its commands verifies (a repeat's copies alike).
  const std::map<std::pair<std::string, int>, Ids> want = {
      {{"main.qvs", 2}, {}},
      {{"main.qvs", 3}, {}},
      {{"main.qvs", 4}, {"F-1", "F-2", "L-1", "L-2"}},
      {{"main.qvs", 5}, {"F-1", "F-2", "L-3"}},
      {{"main.qvs", 6}, {"F-1", "F-2"}},
      {{"main.qvs", 7}, {"F-1", "F-2", "L-4", "L-1"}},
      {{"main.qvs", 8}, {"F-1", "F-2"}},
      {{"main.qvs", 10}, {"F-1", "F-2", "R-1"}},
      {{"inc.qvs", 2}, {"F-1", "F-2", "I-1", "IL-1"}},
  };
  size_t copies_of_10 = 0;
  for (const qvsim::Command& c : s->commands) {
    // The key drops the folder, which belongs to the test, and keeps the file name and line. Both
    // copies of a repeated line therefore share one key.
    const auto key = std::make_pair(std::filesystem::path(c.file).filename().string(), c.line);
    ASSERT_TRUE(want.count(key)) << c.where();
    EXPECT_EQ(c.verifies, want.at(key)) << c.where();
    copies_of_10 += key.second == 10;
  }
  EXPECT_EQ(copies_of_10, 2u);
  EXPECT_EQ(s->requirements, (Ids{"F-1", "L-1", "L-2", "L-3", "L-4", "R-1", "F-2", "I-1", "IL-1"}));
}

TEST_F(Tags, ATagThatCannotBeReadIsRefusedAtItsLine) {
  // A space separates ids, so "SR 1" reads as SR and 1, and the message names only the 1.
  file("part.qvs", "expect OO2_1.VALID == TRUE # verifies: SR 1\n");
  file("plain.qvs", "run 1 cycle\n");
  const std::string places = ": '# verifies:' names requirements on a check (expect, wait, hold) or on a line of its own";
  const struct {
    const char* name;
    std::string text;
    std::string says;
  } cases[] = {
      {"OnARun", "set RAW_06 = 2234 # verifies: SR-1\nrun 1 cycle\nexpect OO2_1.VALID == TRUE\n", ":1" + places},
      {"OnARepeat", "repeat 2 # verifies: SR-1\nrun 1 cycle\nexpect OO2_1.VALID == TRUE\nend\n", ":1" + places},
      {"OnAnEnd", "repeat 2\nexpect OO2_1.VALID == TRUE\nend # verifies: SR-1\n", ":3" + places},
      {"OnAnInclude", "include plain.qvs # verifies: SR-1\nexpect OO2_1.VALID == TRUE\n", ":1" + places},
      {"Empty", "# verifies:\nexpect OO2_1.VALID == TRUE\n", ":1: '# verifies:' names no requirement"},
      {"OnlyCommas", "expect OO2_1.VALID == TRUE # verifies: ,\n", ":1: an empty requirement id between commas"},
      {"EmptyBetweenCommas", "# verifies: SR-1,,SR-2\nexpect OO2_1.VALID == TRUE\n", ":1: an empty requirement id"},
      {"TrailingComma", "expect OO2_1.VALID == TRUE # verifies: SR-1,\n", ":1: an empty requirement id"},
      {"StartsWithADigit", "expect OO2_1.VALID == TRUE # verifies: 12\n", ":1: '12' is not a requirement id"},
      {"ASlash", "# verifies: SR/1\nexpect OO2_1.VALID == TRUE\n", ":1: 'SR/1' is not a requirement id"},
      {"AnotherComment", "# verifies: SR-1 # the first\nexpect OO2_1.VALID == TRUE\n", ":1: '#' is not a requirement id"},
      {"InAnIncludedFile", "run 1 cycle\ninclude part.qvs\n", "part.qvs:1: '1' is not a requirement id"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(read(file("scenario.qvs", c.text), errors)) << c.name;
    // The message is built only when the count is not 1, so a list that is not empty then has at
    // least two entries and errors[1] exists.
    ASSERT_EQ(errors.size(), 1u) << c.name << ": " << (errors.empty() ? "" : errors[0] + " / " + errors[1]);
    EXPECT_NE(errors[0].find(c.says), std::string::npos) << c.name << ": " << errors[0];
  }
  // An included file's mistake says where it was included from.
  std::vector<std::string> errors;
  // The refusal itself is checked by InAnIncludedFile above; this reads the same text again for
  // the end of its message.
  read(file("scenario.qvs", "run 1 cycle\ninclude part.qvs\n"), errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(", included from "), std::string::npos) << errors[0];
}

// To be a tag, a comment needs "verifies:" in lower case, with its colon, directly after the '#'
// and any spaces. Each line here breaks one of these conditions.
TEST_F(Tags, CommentsThatOnlyLookLikeATagNameNothing) {
  std::vector<std::string> errors;
  const auto s = read(file("scenario.qvs",
                           "# verify this later\n"
                           "# verifies nothing yet\n"
                           "# Verifies: SR-1\n"
                           "#verifies SR-2\n"
                           "run 1 cycle # the verifies: SR-3 of a comment\n"
                           "expect OO2_1.VALID == FALSE # note: verifies: SR-4\n"),
                      errors);
  ASSERT_TRUE(s) << errors[0];
  EXPECT_TRUE(s->requirements.empty());
  for (const qvsim::Command& c : s->commands) EXPECT_TRUE(c.verifies.empty()) << c.where();
}

}  // namespace
}  // namespace qvtest
