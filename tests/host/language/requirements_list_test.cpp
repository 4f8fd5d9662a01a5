// Requirements lists: CSV (header, quotes, cells over lines, extra
// columns) and plain lines; comments, blank lines, CR LF and a byte order
// mark skipped; duplicates, malformed ids and an empty list refused at
// their line.
#include <gtest/gtest.h>

#include "requirements_list.h"

namespace {

// Passes list text straight to the parser with a path that serves as a name, so no file is opened.
// The path's ending picks CSV or plain lines, in either case of letters, and messages start with
// it. Accepted lists are compared by id, title and line, refused ones by the start of their single
// error.
struct Read {
  const char* name;
  const char* path;
  std::string text;
  std::vector<std::pair<std::string, std::string>> want;  // id, title
  // Runs parallel to want: lines[k] is the line on which item k starts, counted from 1 in the
  // text.
  std::vector<int> lines;
};

TEST(RequirementsList, ReadsCsvAndPlainLines) {
  const Read cases[] = {
      {"CsvWithHeaderAndQuotes", "r.csv", "id,title\nSR-1,\"The pair, when valid\"\n\"SR-2\",\"said \"\"stop\"\"\"\n",
       {{"SR-1", "The pair, when valid"}, {"SR-2", "said \"stop\""}}, {2, 3}},
      {"CsvCellOverTwoLines", "r.CSV", "Requirement,Title\r\nSR-1,\"two\r\nlines\"\r\nSR-2 , spaced ,extra\r\n",
       {{"SR-1", "two\r\nlines"}, {"SR-2", "spaced"}}, {2, 4}},
      {"CsvCommentsBlanksAndNoTitle", "r.csv", "\xEF\xBB\xBF# the list\n\nSR-1\n  \n# SR-9,not this\nSR_2.a,\n",
       {{"SR-1", ""}, {"SR_2.a", ""}}, {3, 6}},
      {"CsvFirstRowIsNoHeader", "r.csv", "SR-1,first\nSR-2,second", {{"SR-1", "first"}, {"SR-2", "second"}}, {1, 2}},
      {"PlainLines", "r.txt", "SR-1 The first one\n\n# a comment\nSR-2\tSecond,  with a comma  \r\nSR-3\n",
       {{"SR-1", "The first one"}, {"SR-2", "Second,  with a comma"}, {"SR-3", ""}}, {1, 4, 5}},
  };
  for (const Read& c : cases) {
    std::vector<std::string> errors;
    const auto list = qvsim::parse_requirements_list(c.path, c.text, errors);
    ASSERT_TRUE(list) << c.name << ": " << errors[0];
    ASSERT_EQ(list->items.size(), c.want.size()) << c.name;
    for (size_t k = 0; k < c.want.size(); ++k) {
      EXPECT_EQ(list->items[k].id, c.want[k].first) << c.name;
      EXPECT_EQ(list->items[k].title, c.want[k].second) << c.name;
      EXPECT_EQ(list->items[k].line, c.lines[k]) << c.name;
    }
  }
}

TEST(RequirementsList, RefusesWhatIsNoListAtItsLine) {
  const struct {
    const char* name;
    const char* path;
    std::string text;
    const char* says;
  } cases[] = {
      {"Duplicate", "r.txt", "SR-1 a\n\nSR-1 b\n", "r.txt:3: SR-1 is listed twice (first at line 1)"},
      {"DuplicateInCsv", "r.csv", "id,title\nSR-1,a\nSR-1,b\n", "r.csv:3: SR-1 is listed twice (first at line 2)"},
      {"StartsWithADigit", "r.csv", "SR-1\n12,twelve\n", "r.csv:2: '12' is not a requirement id"},
      {"EmptyId", "r.csv", "SR-1\n,untitled\n", "r.csv:2: '' is not a requirement id"},
      {"BadCharacter", "r.txt", "SR/1 slash\n", "r.txt:1: 'SR/1' is not a requirement id"},
      {"UnclosedQuote", "r.csv", "SR-1,ok\nSR-2,\"open\nSR-3,x\n", "r.csv:2: a quoted cell has no closing quote"},
      {"Empty", "r.csv", "", "r.csv:1: the requirements list names no requirement"},
      {"OnlyAHeaderAndComments", "r.csv", "id,title\n# none yet\n", "r.csv:1: the requirements list names no requirement"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(qvsim::parse_requirements_list(c.path, c.text, errors)) << c.name;
    ASSERT_EQ(errors.size(), 1u) << c.name;
    // Compares the start of the message, not any part of it, so path and line must come first;
    // what follows the fragment is left open.
    EXPECT_EQ(errors[0].substr(0, std::string(c.says).size()), c.says) << c.name;
  }
}

}  // namespace
