// The requests that are scenario commands: each written as its scenario
// line, read by the scenario language, checked against what the requests
// before it put in force, then run by the runner.
#include <functional>

#include "request_fields.h"
#include "session_sim.h"

namespace qvsim::session {

namespace {

using LineOf = std::function<std::string(const Fields&)>;

// "wait COND within D" or "wait COND between A and B".
std::string wait_line(const Fields& f) {
  const std::string head = "wait " + f.line("condition");
  // Both tests agree when both fields are given or neither is, so this one comparison refuses
  // either case and exactly one form remains.
  if (f.has("within") == f.has("between")) throw Refused("wait needs either \"within\" or \"between\"");
  if (f.has("within")) return head + " within " + f.word("within");
  const nlohmann::json& b = f.raw("between");
  if (!b.is_array() || b.size() != 2 || !b[0].is_string() || !b[1].is_string())
    throw Refused("\"between\" of wait must be two durations, [\"7.9s\", \"8.1s\"]");
  // The two durations come out of the raw array and not through f.word, so each is passed to
  // one_word here, with a name for its place in the array.
  return head + " between " + one_word(b[0].get<std::string>(), "the start of \"between\"") + " and " +
         one_word(b[1].get<std::string>(), "the end of \"between\"");
}

// No reason gives "init", a string such as "cold" gives "init cold", and a number, which may only
// be 0 or 1, gives "init reason 1".
std::string init_line(const Fields& f) {
  if (!f.has("reason")) return "init";
  const nlohmann::json& r = f.raw("reason");
  if (r.is_string()) return "init " + f.word("reason");  // cold, warm
  return "init reason " + std::to_string(f.count("reason", 0, 1));
}

// With error 33 and count 2 the line is "expect errors 33 == 2"; without "error" no number is
// written, and without "op" the test is for equality.
std::string expect_errors_line(const Fields& f) {
  std::string line = "expect errors";
  if (f.has("error")) line += " " + std::to_string(f.count("error", 0, UINT32_MAX));
  line += " " + (f.has("op") ? f.word("op") : std::string("=="));
  return line + " " + std::to_string(f.count("count", 0, UINT32_MAX));
}

struct CommandRequest {
  std::vector<std::string> fields;
  LineOf line;
};

// Built once, on the first call. Session::command looks a kind up with at(), which throws for a
// missing key, so a kind routed there needs an entry here.
const std::map<std::string, CommandRequest>& command_requests() {
  static const std::map<std::string, CommandRequest> table = {
      {"set", {{"name", "value"}, [](const Fields& f) { return "set " + f.word("name") + " = " + f.value("value"); }}},
      {"force",
       {{"name", "value"}, [](const Fields& f) { return "force " + f.word("name") + " = " + f.value("value"); }}},
      {"release", {{"name", "all"}, [](const Fields& f) {
         if (f.has("name") == f.has("all")) throw Refused("release needs either \"name\" or \"all\": true");
         // {"all": false} passes the test above because the field is present; without this line it
         // would release everything.
         if (f.has("all") && !f.flag("all")) throw Refused("\"all\" of release can only be true");
         return f.has("all") ? std::string("release all") : "release " + f.word("name");
       }}},
      {"run", {{"duration", "cycles"}, [](const Fields& f) {
         if (f.has("duration") == f.has("cycles")) throw Refused("run needs either \"duration\" or \"cycles\"");
         if (f.has("duration")) return "run " + f.word("duration");
         // The lower bound of 1 refuses a run of no cycles; 1 is written "run 1 cycle" and 5 "run
         // 5 cycles".
         const uint64_t n = f.count("cycles", 1, UINT64_MAX);
         return "run " + std::to_string(n) + (n == 1 ? " cycle" : " cycles");
       }}},
      {"expect", {{"condition"}, [](const Fields& f) { return "expect " + f.line("condition"); }}},
      {"expect_errors", {{"op", "count", "error"}, expect_errors_line}},
      {"wait", {{"condition", "within", "between"}, wait_line}},
      {"hold", {{"condition", "for"}, [](const Fields& f) {
         return "hold " + f.line("condition") + " for " + f.word("for");
       }}},
      {"ramp", {{"name", "from", "to", "over"}, [](const Fields& f) {
         return "ramp " + f.word("name") + " from " + f.value("from") + " to " + f.value("to") + " over " +
                f.word("over");
       }}},
      {"play", {{"file"}, [](const Fields& f) { return "play " + f.word("file"); }}},
      {"init", {{"reason"}, init_line}},
      {"period", {{"duration"}, [](const Fields& f) { return "period " + f.word("duration"); }}},
      {"clock_start", {{"ticks"}, [](const Fields& f) {
         return "clock start " + std::to_string(f.count("ticks", 0, INT64_MAX)) + " ticks";
       }}},
      {"snapshot", {{"name"}, [](const Fields& f) { return "snapshot " + f.word("name"); }}},
      {"restore", {{"name"}, [](const Fields& f) { return "restore " + f.word("name"); }}},
      {"echo", {{"text"}, [](const Fields& f) { return "echo " + f.line("text"); }}},
      {"command", {{"line"}, [](const Fields& f) { return f.line("line"); }}},
  };
  return table;
}

// What was read as line 1 of "session" is the request's own line.
void renumber(std::string& text, const std::string& where) {
  const std::string first = "session:1";
  if (text.rfind(first + ":", 0) == 0) text.replace(0, first.size(), where);
  const std::string from = ", included from " + first;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
    const size_t end = at + from.size();
    // Only the end of the text, a comma or a colon may follow the number, so "session:12" is not
    // taken for "session:1" with a 2 after it.
    if (end == text.size() || text[end] == ',' || text[end] == ':') text.replace(at, from.size(), ", included from " + where);
  }
}

}  // namespace

nlohmann::json Session::command(const std::string& kind, const nlohmann::json& request) {
  const CommandRequest& c = command_requests().at(kind);
  const Fields f(request, kind, c.fields);
  return execute(c.line(f));
}

// Parsing, checking and running come in that order, and a failure in either of the first two
// throws before any command is stepped. The events gathered while stepping become the answer.
nlohmann::json Session::execute(const std::string& line) {
  Sim& s = sim();
  if (s.runner.has_stopped())
    throw Refused("the simulation has stopped (simulated time or the runtime clock reached its end); start a new session");
  std::vector<std::string> errors;
  auto read = read_scenario_text("session", line, s.map, errors);
  // Done before the throw below, so that parse errors carry the session's line number too.
  for (std::string& e : errors) renumber(e, where());
  if (!read) throw Mistakes{errors};
  if (read->commands.empty()) throw Refused("the line holds no command");
  for (Command& c : read->commands) {
    // Commands that came from another file keep the line they have there; only those of the
    // request itself take the session's line.
    if (c.file == "session") c.line = line_;
    renumber(c.origin, where());
  }
  // The whole list is checked before the first step, so a refused line runs none of its commands,
  // even when it brought in several.
  if (!s.checker->accept(read->commands, errors)) throw Mistakes{errors};
  for (const Command& c : read->commands) s.runner.step(c, s.result);
  // Stepping reports to s.events through the dispatcher; taking them here also leaves the listener
  // empty for the next request.
  RequestEvents::Taken taken = s.events.take();
  nlohmann::json out = where_now();
  out["line"] = line;
  // Without a check the answer has no "passed" at all, so a client can tell "nothing checked" from
  // "passed".
  if (taken.checked) {
    out["passed"] = taken.passed;
    out["message"] = taken.message;
  }
  if (!taken.failures.empty()) out["failures"] = taken.failures;
  if (!taken.lines.empty()) out["lines"] = taken.lines;
  // The request that reaches the end is still answered normally, with this mark; the next one is
  // refused at the top.
  if (s.runner.has_stopped()) out["stopped"] = true;
  return out;
}

}  // namespace qvsim::session
