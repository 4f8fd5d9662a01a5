// The debug adapter's session over the real module, fed requests in memory:
// every field of the wrong type is refused by name with one error response,
// never converted and never the end of the session; breakpoint lines at the
// ends of the range are on no command, in either count of lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "served_session.h"

namespace qvtest {
namespace {

using json = nlohmann::json;

// One request paired with the outcome it must have. Requests and responses are matched by
// position, and message is looked at only where success is false, so an accepted request leaves it
// empty.
struct Exchange {
  std::string request;  // its seq is its place in the list, from 1
  bool success;
  std::string message;  // a part of the error message
};

std::string text_of(const std::vector<Exchange>& list, size_t i) { return "request " + std::to_string(i + 1) + ": " + list[i].request; }

// Compares each response with the exchange at the same index. The ASSERT on the sizes keeps the
// loop inside both lists, but it returns from check alone, so a caller that indexes the responses
// afterwards repeats it.
void check(const std::vector<Exchange>& list, const Served& s) {
  ASSERT_EQ(s.responses.size(), list.size()) << "one response for every request";
  for (size_t i = 0; i < list.size(); ++i) {
    const json& r = s.responses[i];
    const json sent = json::parse(list[i].request);
    // A seq that is no integer cannot be echoed, so request 4, whose seq is the string "4", is
    // answered with request_seq 0.
    EXPECT_EQ(r["request_seq"], sent["seq"].is_number_integer() ? sent["seq"] : json(0)) << text_of(list, i);
    EXPECT_EQ(r["success"], list[i].success) << text_of(list, i) << " -> " << r.dump();
    if (!list[i].success) {
      EXPECT_NE(r.value("message", "").find(list[i].message), std::string::npos) << text_of(list, i) << " -> " << r.dump();
    }
  }
}

// Splices arguments in as raw JSON, so a test can put a string or a wrongly typed field where an
// object belongs. The command is not escaped and must hold no quotes.
std::string req(int seq, const std::string& command, const std::string& arguments = "{}") {
  return R"({"seq":)" + std::to_string(seq) + R"(,"type":"request","command":")" + command + R"(","arguments":)" + arguments + "}";
}

// Refused and accepted requests share one session in an order that matters: launches 9 to 19 are
// refused and 20 must still be accepted, then 27 starts the run that the later requests ask about.
// A request added in the middle shifts the seq numbers and the response indexes 23 and 33 used
// below.
TEST(DapSession, EveryWronglyTypedFieldIsRefusedByNameAndTheSessionGoesOn) {
  const std::string whole = "is not a whole number from 1 to 1000000000000000";
  // Some values would pass if converted: 4294967297 is 2^32 + 1 and cut to 32 bits becomes 1, the
  // reference the next requests use. The \n inside the raw strings is a JSON escape, so the
  // adapter gets a real line break. A flag that is null, as in request 8, is accepted.
  const std::vector<Exchange> list = {
      {R"({"seq":1,"type":5,"command":"initialize"})", false, "not a request"},
      {R"({"seq":2,"type":null,"command":"initialize"})", false, "not a request"},
      {R"({"seq":3,"type":{"a":1},"command":"initialize"})", false, "not a request"},
      {R"({"seq":"4","type":"request","command":"initialize"})", false, "'seq' is not a whole number"},
      {R"({"seq":5,"type":"request","command":7})", false, "not a request"},
      {req(6, "initialize", R"("all")"), false, "'arguments' is not an object"},
      {req(7, "initialize", R"({"linesStartAt1":"yes"})"), false, "'linesStartAt1' is not true or false"},
      {req(8, "initialize", R"({"linesStartAt1":null,"columnsStartAt1":true})"), true, ""},
      {req(9, "launch", R"({"program":5})"), false, "'program' is not a string"},
      {req(10, "launch", R"({"cycles":1e20})"), false, "'cycles' " + whole},
      {req(11, "launch", R"({"cycles":2.5})"), false, "'cycles' " + whole},
      {req(12, "launch", R"({"cycles":true})"), false, "'cycles' " + whole},
      {req(13, "launch", R"({"cycles":-3})"), false, "'cycles' " + whole},
      {req(14, "launch", R"({"stopOnEntry":"yes"})"), false, "'stopOnEntry' is not true or false"},
      {req(15, "launch", R"({"hostInputs":[1]})"), false, "'hostInputs' is not an object"},
      {req(16, "launch", R"({"hostInputs":{"RAW_06":{"a":1}}})"), false, "the value of RAW_06 is not one word"},
      {req(17, "launch", R"({"hostInputs":{"RAW_06":"1\nrun 100000000 cycles"}})"), false, "the value of RAW_06 is not one word"},
      {req(18, "launch", R"({"hostInputs":{"RAW_06\nrun 5 cycles":1}})"), false, "is not a variable's name"},
      {req(19, "launch", R"({"module":["x"]})"), false, "'module' is not a string"},
      {req(20, "launch", R"({"hostInputs":{"RAW_06":2234},"cycles":3,"stopOnEntry":true})"), true, ""},
      {req(21, "setBreakpoints", R"({"breakpoints":"x"})"), false, "'breakpoints' is not an array"},
      {req(22, "setBreakpoints", R"({"breakpoints":[5]})"), false, "not a breakpoint"},
      {req(23, "setBreakpoints", R"({"source":5})"), false, "'source' is not an object"},
      {req(24, "setFunctionBreakpoints", R"({"breakpoints":[{"name":5},{"name":"AI_01","hitCondition":3}]})"), true, ""},
      {req(25, "setExceptionBreakpoints", R"({"filters":[5]})"), false, "'filters' is not a list"},
      {req(26, "dataBreakpointInfo", R"({"name":"AI_01.VALUE","variablesReference":"1"})"), false,
       "'variablesReference' is not a whole number"},
      {req(27, "configurationDone"), true, ""},  // the run starts, and stops at its entry
      {req(28, "variables", R"({"variablesReference":1e30})"), false, "'variablesReference' is not a whole number"},
      {req(29, "variables", R"({"variablesReference":4294967297})"), false, "'variablesReference' is not a whole number"},
      {req(30, "variables", R"({"variablesReference":1,"format":5})"), false, "'format' is not an object"},
      {req(31, "variables", R"({"variablesReference":1,"format":{"hex":"yes"}})"), false, "'hex' is not true or false"},
      {req(32, "setVariable", R"({"variablesReference":1,"name":"RAW_06","value":5})"), false, "'value' is not a string"},
      {req(33, "evaluate", R"({"expression":5})"), false, "'expression' is not a string"},
      {req(34, "stackTrace", R"({"threadId":1})"), true, ""},
      {req(35, "disconnect"), true, ""},
  };
  std::vector<std::string> requests;
  for (const Exchange& e : list) requests.push_back(e.request);
  // Splits the input at seq 28: the requests up to configurationDone come at once, the rest when
  // the adapter waits for them. Request 4 has no integer seq and so goes with the first burst.
  const Served s = serve(requests, 28);
  check(list, s);
  ASSERT_EQ(s.responses.size(), list.size());
  // The launch that was accepted is the one that runs: its free run, before its first line.
  EXPECT_EQ(s.responses[33]["body"]["stackFrames"][0]["name"], "set RAW_06 = 2234") << s.responses[33].dump();
  // Index 23 answers request 24. That request succeeds as a whole and each breakpoint carries its
  // own verdict, so the wrong types show in the body and not in an error response.
  const json& verdicts = s.responses[23]["body"]["breakpoints"];
  ASSERT_EQ(verdicts.size(), 2u);
  EXPECT_EQ(verdicts[0]["message"], "'name' is not a string");
  EXPECT_EQ(verdicts[1]["message"], "'hitCondition' is not a string");
  EXPECT_EQ(verdicts[1]["verified"], false);
}

TEST(DapSession, BreakpointLinesAtTheEndsOfTheRangeAreOnNoCommand) {
  const std::string pair = std::string(QV_SCENARIO_DIR) + "/pair_discrepancy.qvs";
  for (const bool from_1 : {true, false}) {
    const int line_6 = from_1 ? 6 : 5;  // "run 1 cycle"
    const std::string lines = R"([{"line":2147483647},{"line":0},{"line":-1},{"line":"6"},{"line":4294967302},{"line":)" +
                              std::to_string(line_6) + "}]";
    const Served s = serve({req(1, "initialize", std::string(R"({"linesStartAt1":)") + (from_1 ? "true" : "false") + "}"),
                            req(2, "launch", json{{"program", pair}}.dump()),
                            req(3, "setBreakpoints", R"({"source":{"path":")" + pair + R"("},"breakpoints":)" + lines + "}"),
                            req(4, "disconnect")});
    ASSERT_EQ(s.responses.size(), 4u);
    const json& b = s.responses[2]["body"]["breakpoints"];
    ASSERT_EQ(b.size(), 6u) << s.responses[2].dump();
    EXPECT_EQ(b[0]["message"], "no command on this line") << from_1;
    EXPECT_EQ(b[0]["line"], 2147483647);
    EXPECT_EQ(b[1]["message"], "no command on this line") << from_1;  // line 0 or line 1 (a comment)
    // A line of the wrong type or out of range spoils its own entry alone; the others in the
    // request still get their verdicts.
    for (int i : {2, 3, 4}) EXPECT_EQ(b[i]["message"], "'line' is not a whole number from 0 to 2147483647") << i;
    EXPECT_EQ(b[5]["verified"], true) << from_1;
    EXPECT_EQ(b[5]["line"], line_6);
  }
}

}  // namespace
}  // namespace qvtest
