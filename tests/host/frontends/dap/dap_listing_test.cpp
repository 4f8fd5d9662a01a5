// The program's listings as the debug adapter's sources, over the real
// module in memory: the source request and its refusals, breakpoint lines at
// the ends of a listing in either count of lines, a stop on a listing line
// shown on that line, and the fields each element reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "served_session.h"

namespace qvtest {
namespace {

using json = nlohmann::json;

// Serves the requests; those from seq then_from on come once the run has
// stopped. The responses, in order.
std::vector<json> responses(const std::vector<json>& requests, int then_from) {
  std::vector<std::string> texts;
  for (const json& r : requests) texts.push_back(r.dump());
  return serve(texts, then_from).responses;
}

json req(int seq, const std::string& command, json arguments = json::object()) {
  return {{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", std::move(arguments)}};
}

TEST(DapListing, TheSourceRequestAnswersEachListingAndRefusesWhatIsNone) {
  const auto r = responses({req(1, "initialize"), req(2, "source", {{"sourceReference", 1}}),
                            req(3, "launch", {{"cycles", 1}}), req(4, "loadedSources"),
                            req(5, "source", {{"source", {{"sourceReference", 2}}}, {"sourceReference", 1}}),
                            req(6, "source", {{"sourceReference", 6}}), req(7, "source", {{"sourceReference", "1"}}),
                            req(8, "source", {{"sourceReference", -1}}), req(9, "disconnect")},
                           100);
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[1]["message"], "source: launch first");
  const json& sources = r[3]["body"]["sources"];
  ASSERT_EQ(sources.size(), 5u) << r[3].dump();
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(sources[i]["sourceReference"], i + 1) << sources[i].dump();
  EXPECT_EQ(sources[1]["name"], "Z_FS06_AI_R.lst");
  // The source's own reference goes before the request's.
  const std::string text = r[4]["body"].value("content", "");
  EXPECT_EQ(text.rfind("Z_FS06_AI_R: block type (record AiR; instances AI_01, AI_02, AI_08, AI_07, AI_03, AI_09,", 0), 0u) << text;
  EXPECT_NE(text.find("\n  19  DIV REAL     QUOTIENT     PRODUCT, RAW_SPAN\n"), std::string::npos) << text;
  EXPECT_EQ(r[4]["body"]["mimeType"], "text/plain");
  EXPECT_EQ(r[5]["message"], "source: no listing has sourceReference 6 (they are 1 to 5)");
  EXPECT_EQ(r[6]["success"], false);
  EXPECT_NE(r[6].value("message", "").find("'sourceReference' is not a whole number"), std::string::npos) << r[6].dump();
  EXPECT_EQ(r[7]["success"], false);
}

// A listing line's fields, split at runs of two spaces or more.
std::vector<std::string> columns(const std::string& line) {
  std::vector<std::string> out;
  for (size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
    const size_t end = line.find("  ", at);
    out.push_back(line.substr(at, end - at));
    at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
  }
  return out;
}

// What an element reads, as its body's line says it (read by hand from
// program/program.cpp and blocks/*.cpp): operands, a timer's IN and PT, a
// SEL's selector and both branches, a timer's Q, a BOOL's own byte.
TEST(DapListing, EachElementNamesTheFieldsItsBodyLineReads) {
  const auto r = responses({req(1, "initialize"), req(2, "launch", {{"cycles", 1}}),
                            req(3, "source", {{"sourceReference", 1}}), req(4, "source", {{"sourceReference", 2}}),
                            req(5, "source", {{"sourceReference", 3}}), req(6, "source", {{"sourceReference", 4}}),
                            req(7, "source", {{"sourceReference", 5}}), req(8, "disconnect")},
                           100);
  ASSERT_EQ(r.size(), 8u);
  struct Case {
    int listing;  // its sourceReference
    const char* code;
    const char* result;
    const char* reads;
  };
  const Case cases[] = {
      {1, "UINT_TO_INT", "RAW_I_1BA", "MAX_1B8"},
      {1, "MAX UINT", "MAX_1B8", "RAW_0C, RAW_08"},
      {1, "AND BOOL", "ERR_AND_A32", "ERR_26, ERR_27"},
      {1, "Z_FS01_1oo2_R", "OO2_1", "AI_01.VALUE, AI_01.VALID, AI_02.VALUE, AI_02.VALID"},
      {2, "LE INT x4", "ORDER_OK", "RAW_MIN, RAW_LOW, RAW_HIGH, RAW_MAX"},
      {2, "DIV REAL", "QUOTIENT", "PRODUCT, RAW_SPAN"},
      {3, "TON", "TON_WARN", "WARN_DIFF, DIFF_TIME"},
      {3, "SEL REAL", "VALUE_SEL", "VALID_INT, AVERAGE, SUBST_VALUE"},
      {3, "DIV REAL", "AVERAGE", "SUM"},  // by the constant 2.0
      {4, "LT INT", "UNDER_1", "RAW_1, RAW_MIN"},
      {5, "OR BOOL x3", "WARN_ANY", "TON_WARN_12.Q, TON_WARN_13.Q, TON_WARN_23.Q"},
      {5, "BOOL_TO_USINT", "VALID_3_N", "VALID_3"},
      {5, "ADD REAL x3", "SUM", "TERM_1, TERM_2, TERM_3"},
  };
  for (const Case& c : cases) {
    const std::string text = r[static_cast<size_t>(c.listing) + 1]["body"].value("content", "");
    bool found = false;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      const auto cols = columns(text.substr(at, end - at));
      at = end + 1;
      if (cols.size() != 4 || cols[2] != c.result) continue;
      found = true;
      EXPECT_EQ(cols[1], c.code) << c.result;
      EXPECT_EQ(cols[3], c.reads) << c.result;
    }
    EXPECT_TRUE(found) << c.result << " in listing " << c.listing << ":\n" << text;
  }
}

TEST(DapListing, ListingLinesAtTheEndsAreRefusedAndAStopStandsOnItsLineInEitherCount) {
  for (const bool from_1 : {true, false}) {
    const int base = from_1 ? 1 : 0;
    // Z_FS06_AI_R's 28 elements are on lines 3 to 30 (counted from 1).
    const json lines = json::array({{{"line", 2 - 1 + base}}, {{"line", 3 - 1 + base}}, {{"line", 30 - 1 + base}},
                                    {{"line", 31 - 1 + base}}, {{"line", 2147483647}}, {{"line", "3"}}});
    const std::string where = "elements are on lines " + std::to_string(3 - 1 + base) + " to " + std::to_string(30 - 1 + base);
    const auto r = responses({req(1, "initialize", {{"linesStartAt1", from_1}}), req(2, "launch", {{"cycles", 1}}),
                              req(3, "setBreakpoints", {{"source", {{"sourceReference", 2}}}, {"breakpoints", lines}}),
                              req(4, "setBreakpoints", {{"source", {{"name", "QV_PI_Analog-RED.lst"}}},
                                                        {"breakpoints", {{{"line", 4 - 1 + base}}}}}),
                              req(5, "configurationDone"), req(6, "stackTrace", {{"threadId", 1}}), req(7, "disconnect")},
                             6);
    ASSERT_EQ(r.size(), 7u);
    const json& b = r[2]["body"]["breakpoints"];
    ASSERT_EQ(b.size(), 6u) << r[2].dump();
    for (int i : {0, 3, 4}) EXPECT_EQ(b[i]["message"], "not an element of Z_FS06_AI_R (its " + where + ")") << i << from_1;
    for (int i : {1, 2}) EXPECT_EQ(b[i]["verified"], true) << i << from_1;
    EXPECT_EQ(b[5]["message"], "'line' is not a whole number from 0 to 2147483647");
    EXPECT_EQ(b[1]["source"]["sourceReference"], 2);
    // The program body's line 4: the call of AI_01, before the block's first element.
    const json& top = r[5]["body"]["stackFrames"][0];
    EXPECT_EQ(top["name"], "Z_FS06_AI_R AI_01") << r[5].dump();
    EXPECT_EQ(top["line"], 4 - 1 + base);
    EXPECT_EQ(top["source"]["sourceReference"], 1);
    EXPECT_EQ(top["source"]["name"], "QV_PI_Analog-RED.lst");
  }
}

}  // namespace
}  // namespace qvtest
