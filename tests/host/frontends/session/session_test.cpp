// qvsim session in process, over the real module: bad requests answered
// with a clear error while the session goes on, the messages of qvsim run
// for the same lines, every request kind answered typed and exact, and no
// cycle run unless asked.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "scenario.h"
#include "session.h"

namespace qvtest {
namespace {

using json = nlohmann::json;

// Each test gets a fresh session over the module and map of ModuleHost. The session is given
// pointers to them; as a member it is destroyed before its base class. The module being there
// already is also why a load request is refused.
class SessionTest : public ModuleHost {
 protected:
  qvsim::session::Session session_{{"", "", &module(), &map()}};

  // Needed beside the other two: a string literal converts equally well to std::string and to
  // json, so the call would be ambiguous without it.
  json ask(const char* line) { return ask(std::string(line)); }
  // Sends one line as it is and parses the answer, which must itself be a single line. The empty
  // answer to a blank line would make parse throw, so that case calls session_.answer directly.
  json ask(const std::string& line) {
    const std::string answer = session_.answer(line);
    EXPECT_EQ(answer.find('\n'), std::string::npos) << answer;
    return json::parse(answer);
  }
  json ask(const json& request) { return ask(request.dump()); }
  // An answer that must be ok.
  json ok(const json& request) {
    // The ok field says that the request was accepted and carried out. A check that fails is still
    // ok and tells its result in passed, so callers look at that separately.
    json a = ask(request);
    EXPECT_TRUE(a["ok"].get<bool>()) << request.dump() << " -> " << a.dump();
    return a;
  }
  // A read is a request too and takes a number, which matters in tests that expect a message from
  // "session:N". The braces round name make a list of one, as "names" must be a list.
  json value_of(const std::string& name) { return ok({{"request", "read"}, {"names", {name}}})["values"][name]; }
};

TEST_F(SessionTest, BadRequestsAreRefusedClearlyAndTheSessionGoesOn) {
  // The N in session:N is the request's number in the session, so a row inserted in the middle
  // shifts those below it. The \n in the raw strings is a JSON escape: a line break let through
  // would bring in a second command, "run 9s". 1e400 is beyond the range of a double, so the
  // parser rejects the whole line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"request\": \"set\"", "session:1: the request is not JSON (one object per line)"},
      {"[1, 2]", "session:2: a request is a JSON object, not array"},
      {R"({"id": 7, "request": 5})", "session:3: a request names what it asks in \"request\" (a string)"},
      {R"({"request": "fly"})", "session:4: unknown request \"fly\" (the requests: clock_start, close, command,"},
      {R"({"request": "run", "duration": 5})", "session:5: \"duration\" of run must be a string, not number"},
      {R"({"request": "run", "duration": "1s", "cycles": 2})", "session:6: run needs either \"duration\" or \"cycles\""},
      {R"({"request": "run", "cycles": 0})", "session:7: \"cycles\" of run must be a whole number from 1 to"},
      {R"({"request": "run", "cycles": -3})", "session:8: \"cycles\" of run must be a whole number from 1 to"},
      {R"({"request": "set", "name": "RAW_06 = 1 run", "value": 1})", "session:9: \"name\" must be one word"},
      {R"({"request": "set", "name": "RAW_06", "value": [1]})", "session:10: \"value\" of set must be a value"},
      {R"({"request": "set", "name": "RAW_06", "value": "1\nrun 9s"})", "session:11: \"value\" must be one word"},
      {R"({"request": "command", "line": "set RAW_06 = 1\nrun 9s"})", "session:12: \"line\" of command must be one line"},
      {R"({"request": "read", "names": "RAW_06"})", "session:13: \"names\" of read must be a list of names"},
      {R"({"request": "set", "name": "RAW_06", "value": 1, "valu": 2})", "session:14: unknown field \"valu\" for set"},
      {R"({"request": "wait", "condition": "RAW_06 == 1"})", "session:15: wait needs either \"within\" or \"between\""},
      {R"({"request": "load"})", "session:16: a module is loaded already"},
      {R"({"request": "command", "line": "# only a comment"})", "session:17: the line holds no command"},
      {R"({"request": "read", "names": ["RAW_6"]})", "session:18: unknown name 'RAW_6' (did you mean RAW_06"},
      {"\xff\xfe", "session:19: the request is not JSON"},
      {R"({"request": "set", "name": "RAW_06", "value": 1e400})", "session:20: the request is not JSON"},
      {R"({"request": "set", "name": "RAW_06", "value": null})", "session:21: \"value\" of set must be a value"},
  };
  for (const auto& [line, error] : cases) {
    const json a = ask(line);
    EXPECT_FALSE(a["ok"].get<bool>()) << line;
    // With 0 as its second argument rfind can match only at the start, so the message must begin
    // with the expected text; what follows, such as the list of requests, is left open.
    EXPECT_EQ(a["error"].get<std::string>().rfind(error, 0), 0u) << line << " -> " << a["error"];
  }
  EXPECT_EQ(ask(R"({"id": 7, "request": 5})")["id"], 7) << "the id is echoed on a refusal too";
  EXPECT_EQ(session_.answer("   "), "") << "a blank line is no request";
  const json status = ok({{"id", "last"}, {"request", "status"}});
  EXPECT_EQ(status["id"], "last");
  EXPECT_EQ(status["cycle"], 0) << "no refused request ran a cycle";
}

// Each line, refused by the session as the Nth request, says what qvsim run
// says of the same line at line N of a scenario named "session".
TEST_F(SessionTest, ScenarioMistakesHaveTheMessagesOfRun) {
  const std::vector<std::string> lines = {
      "set RAW_6 = 1",          "set OO2_1.VALUE = 1",         "set RAW_06 = 70000",
      "run 50ms",               "wait OO2_1.VALID == TRUE within 150ms", "force AI_01.VALUE = 1.0",
      "release RAW_06",         "restore never_taken",          "expect OO2_1.VALUE >= 1.0 tolerance 1",
      "set OO2_1.DIFF_TIME = 100ms", "include no_such_file.qvs", "frobnicate RAW_06",
  };
  std::string scenario;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::vector<std::string> run_errors;
    // The scenario so far holds n line breaks, so the line under test stands on line n + 1, and it
    // is also request n + 1 of the session: "run 50ms", at n = 3, is session:4 in both.
    const std::string text = scenario + lines[n] + "\n";
    EXPECT_FALSE(qvsim::parse_scenario_text("session", &text, map(), {}, run_errors));
    ASSERT_FALSE(run_errors.empty()) << lines[n];
    const json a = ask(json{{"request", "command"}, {"line", lines[n]}});
    ASSERT_FALSE(a["ok"].get<bool>()) << lines[n];
    EXPECT_EQ(a["errors"].get<std::vector<std::string>>(), run_errors) << lines[n];
    scenario += "\n";  // the line refused: the next request is on the next line
  }
}

TEST_F(SessionTest, ARefusedRequestChangesNothingAndAnAcceptedOneHolds) {
  // The force must hold over time as well as against the set, which is why two cycles are run
  // before the value is read back.
  ok({{"request", "force"}, {"name", "RAW_06"}, {"value", 2234}});
  EXPECT_NE(ask({{"request", "set"}, {"name", "RAW_06"}, {"value", 1}})["error"].get<std::string>().find(
                "RAW_06 is being forced"),
            std::string::npos);
  ok({{"request", "run"}, {"cycles", 2}});
  EXPECT_EQ(value_of("RAW_06")["value"], 2234);
  ok({{"request", "release"}, {"name", "RAW_06"}});
  EXPECT_FALSE(ask({{"request", "release"}, {"name", "RAW_06"}})["ok"].get<bool>()) << "released already";
  // Accepted only because the release freed the variable; the same request was refused while the
  // force held.
  ok({{"request", "set"}, {"name", "RAW_06"}, {"value", 745}});
  // The clock starts only before time passes: two cycles have run.
  EXPECT_NE(ask({{"request", "clock_start"}, {"ticks", 5}})["error"].get<std::string>().find("before time passes"),
            std::string::npos);
}

TEST_F(SessionTest, ReadsAreTypedAndExact) {
  ok({{"request", "set"}, {"name", "RAW_06"}, {"value", 2234}});
  ok({{"request", "set"}, {"name", "RAW_02"}, {"value", 2234}});
  EXPECT_EQ(ok({{"request", "run"}, {"duration", "1s"}})["time_ns"], 1'000'000'000);
  // 0x42480000 is 50 as a 32-bit float: the exponent is 132 - 127 = 5 and the mantissa 1.5625, and
  // 1.5625 * 32 = 50. The whole object is compared, so a field added to the answer fails here.
  EXPECT_EQ(value_of("OO2_1.VALUE"),
            (json{{"type", "REAL"}, {"value", 50.0}, {"bits", "0x42480000"}, {"text", "50"}}));
  EXPECT_EQ(value_of("OO2_1.VALID"), (json{{"type", "BOOL"}, {"value", true}, {"bits", "0x01"}, {"text", "TRUE"}}));
  // The clock makes 1193182 ticks a second, and 8 * 1193182 = 9545456.
  EXPECT_EQ(value_of("OO2_1.DIFF_TIME")["value"], 9545456) << "8 s in ticks";
  EXPECT_EQ(value_of("RAW_06")["bits"], "0x08BA");
  // A REAL that is no short decimal is answered as the float's exact value.
  ok({{"request", "command"}, {"line", "set RAW_06 = 2235"}});
  ok({{"request", "run"}, {"cycles", 1}});
  const json v = value_of("AI_01.VALUE");
  float f = 0;
  // With base 16 stoul accepts the 0x in front. The bits are copied into a float and widened, and
  // a double holds any float exactly, so plain equality can be asked for below.
  const auto bits = static_cast<uint32_t>(std::stoul(v["bits"].get<std::string>(), nullptr, 16));
  std::memcpy(&f, &bits, sizeof f);
  EXPECT_EQ(v["value"].get<double>(), static_cast<double>(f)) << v.dump();
  // AI_01.VALUE is an output copy and cannot be forced, so the force goes to VALUE_SEL and shows
  // in VALUE after a cycle. JSON has no number for NaN, hence the text "nan".
  ok({{"request", "force"}, {"name", "AI_01.VALUE_SEL"}, {"value", "nan"}});
  ok({{"request", "run"}, {"cycles", 1}});
  EXPECT_EQ(value_of("AI_01.VALUE")["value"], "nan");
}

TEST_F(SessionTest, ChecksSayWhatRunSays) {
  ok({{"request", "set"}, {"name", "RAW_06"}, {"value", 2234}});
  ok({{"request", "set"}, {"name", "RAW_02"}, {"value", 2234}});
  // The wait is request 3 and ends at the first cycle that meets it, so the time stands at 100 ms
  // and not at the 1 s allowed. The expect after it is request 4, as its failure says, and runs no
  // cycle.
  const json met = ok({{"request", "wait"}, {"condition", "OO2_1.VALID == TRUE"}, {"within", "1s"}});
  EXPECT_TRUE(met["passed"].get<bool>());
  EXPECT_EQ(met["message"], "OO2_1.VALID == TRUE met at t = 0.100 s (1 cycle after 0.000 s)");
  EXPECT_EQ(met["time_ns"], 100'000'000) << "a wait that holds stops there";
  const json failed = ok({{"request", "expect"}, {"condition", "OO2_1.VALUE == 40.0"}});
  EXPECT_FALSE(failed["passed"].get<bool>());
  EXPECT_EQ(failed["failures"], json::array({"session:4: expected OO2_1.VALUE == 40.0, actual OO2_1.VALUE = 50 (t = "
                                             "0.100 s, cycle 1)"}));
  const json held = ok({{"request", "hold"}, {"condition", "OO2_1.VALID == TRUE"}, {"for", "1s"}});
  EXPECT_TRUE(held["passed"].get<bool>());
  // The hold runs its full second, 10 cycles of 100 ms, on from cycle 1.
  EXPECT_EQ(held["cycle"], 11);
  EXPECT_TRUE(ok({{"request", "expect_errors"}, {"op", ">="}, {"count", 0}})["passed"].get<bool>());
  const json between = ok({{"request", "wait"}, {"condition", "OO2_1.VALID == FALSE"}, {"between", {"100ms", "200ms"}}});
  EXPECT_FALSE(between["passed"].get<bool>());
  const json status = ok({{"request", "status"}});
  // The five are two waits, an expect, a hold and an expect_errors. The failures are the expect
  // and the second wait, as VALID stays TRUE through its window.
  EXPECT_EQ(status["expectations"], 5);
  EXPECT_EQ(status["failures"], 2);
}

// An included file's lines are its own, and the include is the request's line.
TEST_F(SessionTest, AnIncludedFileFailsAtItsOwnLineIncludedFromTheRequest) {
  const std::string part = std::string(QV_SCENARIO_DIR) + "/parts/calibration_point.qvs";
  // Takes number 1, so the includes below are requests 2, 3 and 4; the last two numbers appear in
  // the expected messages.
  ok({{"request", "status"}});
  const json passed = ok({{"request", "command"}, {"line", "include " + part + " RAW=2234 PERCENT=50.0 STATUS=16#00"}});
  EXPECT_TRUE(passed["passed"].get<bool>());
  EXPECT_EQ(passed["cycle"], 1);
  const json failed = ok({{"request", "command"}, {"line", "include " + part + " RAW=669 PERCENT=50.0 STATUS=16#01"}});
  EXPECT_EQ(failed["failures"], json::array({part + ":5: expected AI_01.VALUE == 50.0 tolerance 0.0001, actual "
                                                    "AI_01.VALUE = 1111 (t = 0.200 s, cycle 2), included from session:3"}));
  // 70000 is above 65535, the most a UINT holds, so the include is refused before it runs and
  // answers with errors. The failed check above was an accepted request, which lists failures
  // instead.
  const json refused = ask({{"request", "command"}, {"line", "include " + part + " RAW=70000 PERCENT=1 STATUS=1"}});
  ASSERT_EQ(refused["errors"].size(), 1u) << refused.dump();
  EXPECT_EQ(refused["errors"][0].get<std::string>().rfind(part + ":3: ", 0), 0u) << refused.dump();
  EXPECT_TRUE(refused["errors"][0].get<std::string>().ends_with(", included from session:4")) << refused.dump();
  EXPECT_EQ(ok({{"request", "status"}})["cycle"], 2) << "the refused include ran nothing";
}

TEST_F(SessionTest, NothingRunsACycleUnlessAsked) {
  for (const json& r : {json{{"request", "set"}, {"name", "RAW_06"}, {"value", 2234}},
                        json{{"request", "expect"}, {"condition", "RAW_06 == 2234"}},
                        json{{"request", "snapshot"}, {"name", "a"}}, json{{"request", "coverage"}, {"on", true}},
                        json{{"request", "trace"}, {"signals", {"RAW_06"}}}, json{{"request", "init"}},
                        json{{"request", "period"}, {"duration", "50ms"}}, json{{"request", "errors"}},
                        json{{"request", "echo"}, {"text", "hello"}}, json{{"request", "rows"}}})
  {
    ok(r);
    EXPECT_EQ(ok({{"request", "status"}})["cycle"], 0) << r.dump();
  }
  // At 100 ms a run of 50 ms is refused as no whole number of cycles, so cycle 1 shows that the
  // period set in the loop still holds.
  EXPECT_EQ(ok({{"request", "run"}, {"duration", "50ms"}})["cycle"], 1) << "the period asked for is in force";
}

TEST_F(SessionTest, SnapshotsTracesCoverageAndSavedStates) {
  ok({{"request", "set"}, {"name", "RAW_06"}, {"value", 2234}});
  ok({{"request", "run"}, {"cycles", 3}});
  ok({{"request", "snapshot"}, {"name", "three"}});
  ok({{"request", "trace"}, {"signals", {"RAW_06", "AI_01.STATUS"}}});
  ok({{"request", "set"}, {"name", "RAW_06"}, {"value", 0}});
  ok({{"request", "run"}, {"cycles", 2}});
  const json rows = ok({{"request", "rows"}});
  EXPECT_EQ(rows["signals"], json::array({"RAW_06", "AI_01.STATUS"}));
  EXPECT_EQ(rows["types"], json::array({"UINT", "BYTE"}));
  // A row is the time in nanoseconds, the cycle, then the signals in the order asked. The trace
  // began after cycle 3, so its first row is cycle 4 at 400 ms.
  EXPECT_EQ(rows["rows"], json::parse("[[400000000, 4, 0, 1], [500000000, 5, 0, 1]]"));
  EXPECT_EQ(ok({{"request", "rows"}})["rows"], json::array()) << "rows are answered once";
  const json restored = ok({{"request", "restore"}, {"name", "three"}});
  EXPECT_EQ(restored["time_ns"], 300'000'000);
  EXPECT_EQ(value_of("RAW_06")["value"], 2234);

  ok({{"request", "coverage"}, {"on", true}});
  // One cycle on from the restored 300 ms gives 400 ms, the time that the state saved below
  // carries; load_state then takes back the five cycles run after the save.
  ok({{"request", "run"}, {"cycles", 1}});
  const json cov = ok({{"request", "coverage_report"}});
  EXPECT_NE(cov["summary"].get<std::string>().find("outcomes"), std::string::npos) << cov["summary"];
  EXPECT_TRUE(cov["report"].is_object() || cov["report"].is_array());

  const std::string state = (dir_ / "three.state").string();
  ok({{"request", "save_state"}, {"path", state}});
  ok({{"request", "run"}, {"cycles", 5}});
  EXPECT_EQ(ok({{"request", "load_state"}, {"path", state}})["time_ns"], 400'000'000);
  EXPECT_EQ(value_of("RAW_06")["value"], 2234);
  EXPECT_NE(ask({{"request", "restore"}, {"name", "three"}})["error"].get<std::string>().find("no snapshot"),
            std::string::npos)
      << "a loaded state starts afresh, as --load-state does";
  const std::string damaged = file("damaged.state", "QVSTATE but not one");
  EXPECT_FALSE(ask({{"request", "load_state"}, {"path", damaged}})["ok"].get<bool>());
  EXPECT_EQ(ok({{"request", "status"}})["time_ns"], 400'000'000) << "a refused state loads nothing";
  EXPECT_EQ(ok({{"request", "close"}})["closed"], true);
  EXPECT_TRUE(session_.closed());
  // Refused requests and the reads of value_of are counted too, which makes this the 22nd; a
  // request added above changes the number. Asking session_.closed() is a plain call and takes
  // none.
  EXPECT_EQ(ask({{"request", "status"}})["error"], "session:22: the session is closed");
}

}  // namespace
}  // namespace qvtest
