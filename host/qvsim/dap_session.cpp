/*
 * Serves one debugger client that launches and steps through one scenario. serve() reads requests
 * and handle() answers them, moving state_ from New through Initialized, Launched and Running to
 * Ended. configurationDone starts run(), which keeps control until the scenario ends; meanwhile
 * the debugger, which holds this session, is what poll() and stopped() serve, and both feed
 * further requests to the same handle(). terminate_ is shared by address with the debugger and the
 * runner, so setting it ends the run from within a request.
 */
#include "dap_session.h"

#include <filesystem>
#include <set>
#include <sstream>

#include "break_at.h"
#include "console_report.h"
#include "exit_status.h"
#include "qv32/qvbifoff_host.h"
#include "state.h"
#include "text.h"
#include "values.h"

namespace qvsim {

namespace {

using json = nlohmann::json;

constexpr int kThread = 1;
// Variable references: the scopes, a block's groups, a group's variables.
constexpr int kHost = 1, kProgram = 3, kAll = 4;
constexpr int kBlocks = 100;    // + block: its groups
// Block 2 is reference 102 and its groups are 1008 to 1011 (1000 + 4 * 2 + 0 to 3). variables()
// and variable_in() undo this sum, so the three places must change together.
constexpr int kGroups = 1000;   // + 4 * block + group
// Indexed by the numbers group_of() returns; the order here must match them.
const char* const kGroupNames[] = {"inputs", "outputs", "internal", "timers"};

// A role without a case of its own, Host among them, lands in group 2, internal.
int group_of(Role r) {
  switch (r) {
    case Role::Input:
    case Role::Parameter: return 0;
    case Role::Result: return 1;
    case Role::Timer: return 3;
    default: return 2;
  }
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Makes a form in which two spellings of one path compare equal. Parts that do not exist are
// accepted, and a path that cannot be resolved comes back as given.
std::string canonical(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

// What the run says of itself, as output events.
class ResultOutput : public Listener {
 public:
  // The callback takes the text first and the output category second, as DapSession::output()
  // does.
  explicit ResultOutput(std::function<void(const std::string&, const std::string&)> out) : out_(std::move(out)) {}
  // Passed checks stay silent. A check without a command has no place to name, so its line starts
  // at the colon.
  void on_check(const CheckEvent& e) override {
    if (!e.passed)
      out_((e.command ? e.command->where() : std::string()) + ": " + e.message + " (t = " + format_seconds(e.where.time_ns) +
               ", cycle " + std::to_string(e.where.cycle) + ")\n",
           "stderr");
  }
  void on_echo(const Where&, const std::string& text) override { out_(text + "\n", "stdout"); }
  void on_note(const Where&, const std::string& text) override { out_(text + "\n", "console"); }
  // The outcome also picks the category: whatever is not Passed goes to stderr.
  void on_scenario_end(const ScenarioResult& r) override {
    out_(std::string(outcome_word(r.outcome)) + " " + r.path + ": " + std::to_string(r.expectations) + " expectations, " +
             std::to_string(r.failures) + " failed, " + std::to_string(r.cycles) + " cycles, " +
             format_seconds(r.time_ns) + " simulated" + (r.note.empty() ? "" : "; " + r.note) + "\n",
         r.outcome == Outcome::Passed ? "stdout" : "stderr");
  }

 private:
  std::function<void(const std::string&, const std::string&)> out_;
};

}  // namespace

// Responses and events draw on the same seq_ counter, so the client sees one rising sequence;
// request_seq is what ties an answer to its question.
void DapSession::respond(const json& request, json body) {
  channel_.write({{"seq", seq_++}, {"type", "response"}, {"request_seq", request.value("seq", 0)},
                  {"command", request.value("command", "")}, {"success", true}, {"body", std::move(body)}});
}

void DapSession::fail(const json& request, const std::string& message) {
  // Also called with a null json for unreadable messages, on which value() would throw. Hence each
  // field is tested for presence and type and falls back to 0 or an empty string.
  const int seq = request.is_object() && request.contains("seq") && request["seq"].is_number_integer() ? request["seq"].get<int>() : 0;
  const std::string command =
      request.is_object() && request.contains("command") && request["command"].is_string() ? request["command"].get<std::string>() : "";
  channel_.write({{"seq", seq_++}, {"type", "response"}, {"request_seq", seq}, {"command", command}, {"success", false},
                  {"message", message}, {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

void DapSession::event(const std::string& name, json body) {
  channel_.write({{"seq", seq_++}, {"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

void DapSession::output(const std::string& text, const std::string& category) {
  event("output", {{"category", category}, {"output", text}});
}

// The null passed to handle() says that no stop is waiting for a resume. The call that handles
// configurationDone returns after the whole scenario; the loop then goes on answering until the
// client disconnects or its input ends.
int DapSession::serve() {
  while (!disconnect_) {
    auto m = channel_.read();
    if (!m) break;  // the client has gone
    if (!m->body) {
      fail(json(), "qvsim dap: unreadable message: " + m->error);
      continue;
    }
    handle(*m->body, nullptr);
  }
  return exit_status_;
}

// Requests that come while the run goes on.
void DapSession::poll() {
  // Takes what has arrived and returns when nothing waits, so the run is not held up by a silent
  // client.
  while (!disconnect_ && channel_.ready()) {
    auto m = channel_.read();
    // The end of the input counts as a disconnect: nobody is left to steer the run, so it is told
    // to end as well.
    if (!m) {
      disconnect_ = true;
      terminate_ = 1;
      return;
    }
    if (!m->body) {
      fail(json(), "qvsim dap: unreadable message: " + m->error);
      continue;
    }
    handle(*m->body, nullptr);
  }
  if (disconnect_) terminate_ = 1;
}

// Holds the run at its stopping point: the debugger gets its answer when a request has set resume.
// Until then requests are handled here, which is why variables can be read and changed while
// nothing moves.
Resume DapSession::stopped(const Stop& why) {
  // Set before the event goes out, as the client answers that event with requests that
  // need_stopped() checks.
  stopped_ = true;
  json body = {{"reason", why.reason}, {"threadId", kThread}, {"allThreadsStopped", true}};
  if (!why.description.empty()) body["description"] = body["text"] = why.description;
  if (!why.breakpoints.empty()) body["hitBreakpointIds"] = why.breakpoints;
  event("stopped", body);
  std::optional<Resume> resume;
  while (!resume) {
    auto m = channel_.read();
    // Without a client the run must not wait on: Terminate ends it, and disconnect_ then ends
    // serve().
    if (!m) {
      resume = Resume::Terminate;
      disconnect_ = true;
      break;
    }
    if (!m->body) {
      fail(json(), "qvsim dap: unreadable message: " + m->error);
      continue;
    }
    handle(*m->body, &resume);
    if (disconnect_ && !resume) resume = Resume::Terminate;
  }
  // From here on, requests that need a stop are refused until the next one.
  stopped_ = false;
  return *resume;
}

// resume is null unless the call comes from stopped(); the stepping commands and terminate write
// their decision into it. The checks run from general to particular: message shape, known command,
// session state, then the command itself.
void DapSession::handle(const json& request, std::optional<Resume>* resume) {
  if (request.value("type", "") != "request" || !request.contains("command") || !request["command"].is_string()) {
    fail(request, "not a request");
    return;
  }
  const std::string command = request["command"];
  // Missing or malformed arguments become an empty object, so the value() calls below find their
  // defaults.
  const json args = request.contains("arguments") && request["arguments"].is_object() ? request["arguments"] : json::object();
  auto need_stopped = [&]() {
    if (stopped_) return true;
    fail(request, command + ": the run is not stopped");
    return false;
  };
  static const std::set<std::string> kKnown = {
      "initialize", "launch", "disconnect", "terminate", "configurationDone", "threads", "setBreakpoints",
      "setFunctionBreakpoints", "setExceptionBreakpoints", "dataBreakpointInfo", "setDataBreakpoints", "pause",
      "continue", "next", "stepIn", "stepOut", "stackTrace", "scopes", "variables", "setVariable", "evaluate"};
  // Tested before the state, so an unknown command is named as such even before initialize.
  if (!kKnown.count(command)) return fail(request, "unknown request '" + command + "'");
  try {
    if (command == "initialize") {
      if (state_ != State::New) return fail(request, "initialize: already initialized");
      state_ = State::Initialized;
      // A client that counts lines from 0 sends linesStartAt1 as false, which gives base 0.
      // set_breakpoints() and stack_trace() convert with it.
      line_base_ = args.value("linesStartAt1", true) ? 1 : 0;
      column_base_ = args.value("columnsStartAt1", true) ? 1 : 0;
      respond(request, {{"supportsConfigurationDoneRequest", true},
                        {"supportsFunctionBreakpoints", true},
                        {"supportsConditionalBreakpoints", true},
                        {"supportsHitConditionalBreakpoints", true},
                        {"supportsDataBreakpoints", true},
                        {"supportsSetVariable", true},
                        {"supportsEvaluateForHovers", true},
                        {"supportsValueFormattingOptions", true},
                        {"supportsTerminateRequest", true},
                        {"exceptionBreakpointFilters",
                         json::array({{{"filter", "errors"}, {"label", "Error reports"},
                                       {"description", "Stop at every error report of the module (such as error 140, a REAL division by zero)"},
                                       {"default", false}}})}});
      return;
    }
    if (state_ == State::New) return fail(request, command + ": initialize first");
    if (command == "launch") return launch(request);
    // Placed ahead of the launch check so that a client can leave at any point after initialize.
    // disconnect also ends serve(); terminate ends the run but leaves the session answering.
    if (command == "disconnect" || command == "terminate") {
      respond(request);
      disconnect_ = command == "disconnect";
      terminate_ = 1;
      if (resume) *resume = Resume::Terminate;
      // While a run is going, run() sends the closing events itself when it returns. Otherwise the
      // event is sent here, and sent_exit_ keeps it from going out twice.
      if (command == "terminate" && state_ != State::Running && !sent_exit_) {
        sent_exit_ = true;
        event("terminated");
      }
      return;
    }
    // The commands below use map_, scenario_ and debugger_ without testing them; launch() reaches
    // Launched after all of these are set.
    if (state_ == State::Initialized) return fail(request, command + ": launch first");
    if (command == "configurationDone") {
      if (state_ != State::Launched) return fail(request, "configurationDone: the run has already started");
      // Must precede run(), which returns at the scenario's end; the client would otherwise wait
      // that long for its answer.
      respond(request);
      run();
      return;
    }
    if (command == "threads") return respond(request, {{"threads", json::array({{{"id", kThread}, {"name", "scenario"}}})}});
    if (command == "setBreakpoints") return respond(request, {{"breakpoints", set_breakpoints(args)}});
    if (command == "setFunctionBreakpoints") return respond(request, {{"breakpoints", set_function_breakpoints(args)}});
    if (command == "setExceptionBreakpoints") {
      bool errors = false;
      const json filters = args.value("filters", json::array());
      for (const auto& f : filters)
        if (f == "errors") errors = true;
      // The request carries the full set of filters, so a list without errors switches the stop
      // off again.
      debugger_->break_on_errors(errors);
      return respond(request, {{"breakpoints", json::array({{{"verified", true}}})}});
    }
    if (command == "dataBreakpointInfo") {
      const std::string name = args.value("name", "");
      // The name is first looked up as shown under its reference, where it may be a block's local
      // name, and then as a full name. The full name goes back as dataId, which
      // set_data_breakpoints() looks up again.
      const Variable* v = args.contains("variablesReference") ? variable_in(args.value("variablesReference", 0), name) : nullptr;
      if (!v) v = map_->find(upper(name));
      if (!v) return respond(request, {{"dataId", nullptr}, {"description", "no variable " + name}});
      return respond(request, {{"dataId", v->name},
                               {"description", v->name + " changes (a change the program makes)"},
                               {"accessTypes", json::array({"write"})},
                               {"canPersist", true}});
    }
    if (command == "setDataBreakpoints") return respond(request, {{"breakpoints", set_data_breakpoints(args)}});
    if (command == "pause") {
      // Running also covers a run that is stopped at the moment, since stopped() leaves state_
      // alone.
      if (state_ != State::Running) return fail(request, "pause: the run is not going");
      debugger_->pause();
      return respond(request);
    }
    if (command == "continue" || command == "next" || command == "stepIn" || command == "stepOut") {
      // Setting resume makes stopped() return once this request is answered, so the response goes
      // out before the next stopped event.
      if (!need_stopped() || !resume) return;
      *resume = command == "continue" ? Resume::Continue : command == "next" ? Resume::Next
              : command == "stepIn"   ? Resume::StepIn   : Resume::StepOut;
      return respond(request, command == "continue" ? json{{"allThreadsContinued", true}} : json::object());
    }
    if (command == "stackTrace") {
      if (!need_stopped()) return;
      json frames = stack_trace();
      const size_t total = frames.size();
      return respond(request, {{"stackFrames", frames}, {"totalFrames", total}});
    }
    if (command == "scopes") {
      if (!need_stopped()) return;
      return respond(request, {{"scopes", scopes()}});
    }
    if (command == "variables") {
      if (!need_stopped()) return;
      const bool hex = args.contains("format") && args["format"].value("hex", false);
      return respond(request, {{"variables", variables(args.value("variablesReference", 0), hex)}});
    }
    if (command == "setVariable") {
      if (!need_stopped()) return;
      const Variable* v = variable_in(args.value("variablesReference", 0), args.value("name", ""));
      if (!v) return fail(request, "setVariable: no variable " + args.value("name", "") + " there");
      std::string error;
      const bool hex = args.contains("format") && args["format"].value("hex", false);
      // The answer shows the value read back from the module, not the text the client typed. A
      // non-empty error is the sign of failure.
      const std::string shown = set_variable(*v, args.value("value", ""), hex, error);
      if (!error.empty()) return fail(request, error);
      return respond(request, {{"value", shown}, {"type", type_name(v->type)}});
    }
    if (command == "evaluate") {
      if (!need_stopped()) return;
      std::string error;
      const auto value = evaluate(args.value("expression", ""), error);
      if (!value) return fail(request, error);
      return respond(request, {{"result", *value}, {"variablesReference", 0}});
    }
    fail(request, "unknown request '" + command + "'");
  } catch (const json::exception& e) {
    // value() throws when a key is present with the wrong type, such as a string for
    // variablesReference; that becomes a failed response and the session goes on.
    fail(request, command + ": bad arguments (" + e.what() + ")");
  }
}

// Builds the parts in the order they need each other: map, module, scenario, then dispatcher,
// debugger and runner. Each failure returns with state_ still Initialized, so the client may
// correct its arguments and launch again.
void DapSession::launch(const json& request) {
  if (state_ != State::Initialized) return fail(request, "launch: already launched");
  const json args = request.value("arguments", json::object());
  const std::string module_path = args.value("module", default_module_);
  std::string map_path = args.value("map", "");
  // A module at out/plant.dll gets the map out/plant.vars.
  if (map_path.empty()) map_path = std::filesystem::path(module_path).replace_extension(".vars").string();
  std::string error;
  map_ = VariableMap::load(map_path, error);
  if (!map_) return fail(request, "launch: " + error);
  module_ = LoadedModule::open(module_path, *map_, error);
  if (!module_) return fail(request, "launch: " + error);
  const auto period = parse_duration_ns(args.value("period", "100ms"));
  // The period is in nanoseconds, so 1'000'000 is the 1 ms limit; 500us would be refused.
  if (!period || *period < 1'000'000) return fail(request, "launch: period '" + args.value("period", "") + "' is not a duration of at least 1ms");
  period_ns_ = *period;
  save_state_ = args.value("saveState", "");
  std::vector<std::string> errors;
  ParseOptions options{period_ns_, 0};
  const std::string program = args.value("program", "");
  if (!program.empty()) {
    scenario_ = parse_scenario(program, *map_, options, errors);
  } else {
    // A free run: the host inputs given, then cycles.
    std::string text;
    // The inputs become scenario text: {"A": true, "N": 5} gives set A = true, set N = 5 and run
    // 100 cycles. Strings are used bare, because dump() would put quotes round them.
    const json inputs = args.value("hostInputs", json::object());
    for (const auto& [name, value] : inputs.items())
      text += "set " + name + " = " + (value.is_string() ? value.get<std::string>() : value.dump()) + "\n";
    text += "run " + std::to_string(args.value("cycles", 100)) + " cycles\n";
    // The name free run doubles as the path, by which stack_trace() knows that there is no file to
    // show.
    scenario_ = parse_scenario_text("free run", &text, *map_, options, errors);
  }
  if (!scenario_) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "\n") + e;
    return fail(request, "launch: " + all);
  }
  dispatcher_ = std::make_unique<Dispatcher>(*module_);
  // Receives this session for its callbacks and the address of terminate_, the same flag the
  // runner gets below.
  debugger_ = std::make_unique<Debugger>(*module_, *map_, *this, &terminate_);
  if (args.value("stopOnEntry", false)) debugger_->stop_on_entry();
  results_ = std::make_unique<ResultOutput>([this](const std::string& t, const std::string& c) { output(t, c); });
  dispatcher_->subscribe(debugger_.get());
  dispatcher_->subscribe(results_.get());
  runner_ = std::make_unique<Runner>(*module_, *map_, *dispatcher_,
                                     RunnerOptions{period_ns_, 0, false, &terminate_, nullptr});
  // The initialized event invites the client to send its breakpoints. Those need the map, the
  // scenario and the debugger, which is why it is sent here and not in answer to initialize.
  state_ = State::Launched;
  respond(request);
  event("initialized");
}

void DapSession::run() {
  state_ = State::Running;
  event("process", {{"name", scenario_->path}, {"startMethod", "launch"}});
  // Blocks until the scenario is over; stops and incoming requests are handled inside this call.
  const ScenarioResult r = runner_->run(*scenario_);
  exit_status_ = static_cast<int>(exit_status(r.outcome));
  // set_variable() counts the changes. The note warns that a pass or failure may be owed to a
  // value set by hand.
  if (changes_ > 0)
    output("note: " + std::to_string(changes_) + (changes_ == 1 ? " value was" : " values were") +
               " changed from the debugger: these results are not those of the scenario as written\n",
           "stderr");
  // A run that was cut short leaves no state file, as its state would not be that of the
  // scenario's end.
  if (!save_state_.empty() && !terminate_) {
    std::string why;
    const auto state = runner_->capture(why);
    const EpdbEntry* e = module_->entry();
    const ModuleIdentity id{module_->version_text(), e->instanceName ? e->instanceName : "?", e->instanceSize,
                            layout_checksum(*map_)};
    if (!state || !write_state(save_state_, *state, id, why)) output("cannot save the state: " + why + "\n", "stderr");
  }
  state_ = State::Ended;
  // Skipped if terminate has already sent the closing event; exited comes first because it carries
  // the status.
  if (!sent_exit_) {
    sent_exit_ = true;
    event("exited", {{"exitCode", exit_status_}});
    event("terminated");
  }
}

// Returns the scenario's own spelling of the file, not the client's, so that later code can
// compare it with Command::file as plain strings. The commands are searched too, since they can
// come from files other than the scenario's own. Empty means the file has no part in it.
std::string DapSession::file_of(const std::string& client_path) const {
  const std::string want = canonical(client_path);
  if (canonical(scenario_->path) == want) return scenario_->path;
  for (const Command& c : scenario_->commands)
    if (canonical(c.file) == want) return c.file;
  return "";
}

std::optional<Condition> DapSession::condition(const std::string& text, std::string& error) const {
  const auto words = words_of(text);
  return parse_condition(words, 0, words.size(), *map_, error);
}

// Fills in the rule and returns an empty string, or returns the reason for refusing it. A
// breakpoint without a condition keeps the rule's condition as it was; the hit count is parsed
// even when its text is empty.
std::string DapSession::conditions_of(const json& b, BreakpointRule& rule) const {
  std::string why;
  const std::string text = b.value("condition", "");
  if (!text.empty() && !(rule.condition = condition(text, why))) return "condition: " + why;
  const auto hit = parse_hit_condition(b.value("hitCondition", ""));
  if (!hit) return "hit count: '" + b.value("hitCondition", "") + "' is not N, >= N, > N, == N or % N";
  rule.hit = *hit;
  return "";
}

namespace {

// A breakpoint as the client is told of it: verified, or why not.
json verdict(json b, const std::string& why) {
  // An empty reason means accepted; all three kinds of breakpoints follow this convention.
  b["verified"] = why.empty();
  if (!why.empty()) b["message"] = why;
  return b;
}

}  // namespace

// Answers each requested breakpoint in the order given, refused ones included, because the client
// matches answers by position. Accepted rules alone go to the debugger.
json DapSession::set_breakpoints(const json& args) {
  const std::string path = args.value("source", json::object()).value("path", "");
  const std::string file = file_of(path);
  json out = json::array();
  std::vector<SourceBreakpoint> rules;
  const json list = args.value("breakpoints", json::array());
  for (const auto& b : list) {
    const int line = b.value("line", 0) + 1 - line_base_;  // scenario lines count from 1
    // Must be built before the id is advanced below, or the client would be told a number one
    // above the rule's. The line goes back unconverted, in the client's own counting.
    const json r = {{"id", next_breakpoint_id_}, {"line", b.value("line", 0)}, {"source", {{"path", path}}}};
    SourceBreakpoint s;
    s.id = next_breakpoint_id_++;
    s.file = file, s.line = line;
    std::string why;
    bool found = false;
    // A line holding a comment or nothing has no command to stop at and is refused.
    for (const Command& c : scenario_->commands) found |= c.file == file && c.line == line;
    if (file.empty()) why = "not a file of this scenario";
    else if (!found) why = "no command on this line";
    if (why.empty()) why = conditions_of(b, s);
    if (why.empty()) rules.push_back(std::move(s));
    out.push_back(verdict(r, why));
  }
  // Also called with an empty list, which is how a client takes away the last breakpoint of a
  // file.
  if (!file.empty()) debugger_->set_source_breakpoints(file, std::move(rules));
  return out;
}

json DapSession::set_function_breakpoints(const json& args) {
  json out = json::array();
  std::vector<FunctionBreakpoint> rules;
  const json list = args.value("breakpoints", json::array());
  for (const auto& b : list) {
    FunctionBreakpoint f;
    f.id = next_breakpoint_id_++;
    const json r = {{"id", f.id}};
    std::string why;
    const std::string name = b.value("name", "");
    // The name is tried in upper case first, then as typed. The first try can leave a reason
    // behind although the second succeeds, so why is cleared on success; left in place, it would
    // mark a good breakpoint as unverified.
    if (!resolve_break_target(*map_, upper(name), f.target, why) &&
        !resolve_break_target(*map_, name, f.target, why))
      why = name + why;
    else why.clear();
    if (why.empty()) why = conditions_of(b, f);
    if (why.empty()) rules.push_back(std::move(f));
    out.push_back(verdict(r, why));
  }
  debugger_->set_function_breakpoints(std::move(rules));
  return out;
}

json DapSession::set_data_breakpoints(const json& args) {
  json out = json::array();
  std::vector<DataBreakpoint> rules;
  const json list = args.value("breakpoints", json::array());
  for (const auto& b : list) {
    DataBreakpoint d;
    d.id = next_breakpoint_id_++;
    const json r = {{"id", d.id}};
    std::string why;
    // dataId is the variable name that dataBreakpointInfo handed out. It is looked up afresh, so
    // an id the client kept from an earlier session works while the map still has that name.
    d.var = map_->find(upper(b.value("dataId", "")));
    if (!d.var) why = "no variable " + b.value("dataId", "");
    if (why.empty()) why = conditions_of(b, d);
    if (why.empty()) rules.push_back(d);
    out.push_back(verdict(r, why));
  }
  debugger_->set_data_breakpoints(std::move(rules));
  return out;
}

// Finds the innermost block instance that the stop lies in. An open function counts as a block
// when both offset and code match one; others are passed over, so a stop in a function called by a
// block still yields that block.
int DapSession::current_block() const {
  // The block instance an element is the call or entry of, or -1.
  auto block_of = [&](const Element& e) {
    for (size_t b = 0; b < map_->blocks().size(); ++b)
      if (map_->blocks()[b].offset == e.offset && map_->blocks()[b].code == e.code) return static_cast<int>(b);
    return -1;
  };
  const auto& open = debugger_->functions();
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (const int b = block_of(*it); b >= 0) return b;
  // At a block call, before its entry: the block being called.
  const StopPoint& p = debugger_->position();
  return p.kind == StopKind::Enter ? block_of(p.element) : -1;
}

// Lists frames from the innermost out: the element stopped at, the open functions, the cycle, and
// the scenario command that caused it. Frame ids start again at 1 for each request.
json DapSession::stack_trace() const {
  const StopPoint& p = debugger_->position();
  json frames = json::array();
  int id = 1;
  auto frame = [&](const std::string& name, json source = nullptr, int line = 0) {
    json f = {{"id", id++}, {"name", name}, {"line", line ? line - 1 + line_base_ : 0},
              {"column", line ? column_base_ : 0}};
    // A frame without a source is marked as a label, so the client shows it as plain text and does
    // not try to open a file.
    if (!source.is_null()) f["source"] = source;
    else f["presentationHint"] = "label";
    frames.push_back(f);
  };
  // An error report can come without an element; its code is then 0, and the list starts with the
  // open functions.
  if (p.kind == StopKind::Enter || p.kind == StopKind::Exit || (p.kind == StopKind::Error && p.element.code)) {
    const std::string what = map_->code_name(p.element.code) + " " + describe(*map_, p.element.offset);
    frame(p.kind == StopKind::Exit ? "after " + what : p.kind == StopKind::Error ? "error in " + what : what);
  }
  const auto& open = debugger_->functions();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (p.kind == StopKind::Enter && it == open.rbegin() && it->offset == p.element.offset && it->code == p.element.code)
      continue;  // standing at this function's own entry: shown above
    frame(map_->code_name(it->code) + " " + describe(*map_, it->offset));
  }
  // A stop at a scenario line belongs to no cycle, so that frame is left out.
  if (p.kind != StopKind::Line)
    frame((p.kind == StopKind::CycleEnd ? "end of cycle " : "cycle ") + std::to_string(p.where.cycle) + ", t = " +
          format_seconds(p.where.time_ns));
  if (p.command) {
    const std::string path = canonical(p.command->file);
    json source = scenario_->path == "free run" ? json(nullptr)
                                                : json{{"name", std::filesystem::path(path).filename().string()}, {"path", path}};
    frame(p.command->text, source, source.is_null() ? 0 : p.command->line);
  }
  return frames;
}

// The block scope appears when the stop lies within a block. Instance data holds everything as a
// tree, and expensive asks the client not to fetch it unprompted.
json DapSession::scopes() const {
  json s = json::array();
  s.push_back({{"name", "Host variables"}, {"variablesReference", kHost}, {"expensive", false}});
  const int b = current_block();
  if (b >= 0)
    s.push_back({{"name", "Block " + map_->blocks()[b].name}, {"variablesReference", kBlocks + b}, {"expensive", false}});
  s.push_back({{"name", "Program"}, {"variablesReference", kProgram}, {"expensive", false}});
  s.push_back({{"name", "Instance data"}, {"variablesReference", kAll}, {"expensive", true}});
  return s;
}

// shown_name may be a local name, as in a block's group, while evaluateName carries the full one,
// which evaluate() can look up from anywhere.
json DapSession::variable(const Variable& v, const std::string& shown_name, bool hex) const {
  const Value value = module_->read(v);
  std::string text = format_value(value);
  if (hex || v.type == VarType::Real) {
    char bits[24];
    // Two digits for each byte: a 2-byte variable holding 31 gives 0x001F. Eight bytes need 19
    // characters with the prefix and the closing zero, so the buffer suffices.
    std::snprintf(bits, sizeof bits, "0x%0*llX", static_cast<int>(2 * v.size), static_cast<unsigned long long>(value.raw));
    if (hex) text += std::string(" (") + bits + ")";
  }
  return {{"name", shown_name}, {"value", text}, {"type", type_name(v.type)}, {"evaluateName", v.name},
          {"variablesReference", 0}};
}

// Expands one reference by one level. Blocks and groups return further references, a variable
// returns 0, and an unknown reference gives an empty list.
json DapSession::variables(int ref, bool hex) const {
  json out = json::array();
  const auto& blocks = map_->blocks();
  if (ref == kHost || ref == kProgram) {
    for (const Variable& v : map_->variables())
      if (ref == kHost ? v.role == Role::Host : (v.block < 0 && v.role != Role::Host)) out.push_back(variable(v, v.name, hex));
  } else if (ref == kAll) {
    out.push_back({{"name", "program"}, {"value", "variables outside the blocks"}, {"variablesReference", kProgram}});
    for (size_t b = 0; b < blocks.size(); ++b)
      out.push_back({{"name", blocks[b].name}, {"value", map_->code_name(blocks[b].code)},
                     {"variablesReference", kBlocks + static_cast<int>(b)}});
  } else if (ref >= kBlocks && ref < kBlocks + static_cast<int>(blocks.size())) {
    const int b = ref - kBlocks;
    for (int g = 0; g < 4; ++g)
      out.push_back({{"name", kGroupNames[g]}, {"value", ""}, {"variablesReference", kGroups + 4 * b + g}});
  } else if (ref >= kGroups && ref < kGroups + 4 * static_cast<int>(blocks.size())) {
    // Reference 1011 is 11 past the base: 11 / 4 = 2 and 11 % 4 = 3, the timers of block 2.
    const int b = (ref - kGroups) / 4, g = (ref - kGroups) % 4;
    for (const Variable& v : map_->variables())
      if (v.block == b && group_of(v.role) == g) out.push_back(variable(v, map_->local_name(v), hex));
    if (g == 3) {
      // Each timer's elapsed time, from the runtime.
      const auto* data = static_cast<const uint8_t*>(module_->entry()->instanceData);
      for (const ElementInfo& e : map_->elements()) {
        // Blocks are compared by address, which works because block_containing() points into the
        // same list that blocks refers to.
        if (e.code != 861000 || map_->block_containing(e.offset) != &blocks[b]) continue;
        const int64_t et = qvbif_ton_elapsed(data + e.offset);
        const std::string timer = describe(*map_, e.offset);
        // Drops the part up to the first dot: FB1.T1 becomes T1.ET. Without a dot, npos + 1 wraps
        // to 0 and the whole name stays. The value is computed on request and has no map variable
        // here, hence readOnly.
        out.push_back({{"name", timer.substr(timer.find('.') + 1) + ".ET"},
                       {"value", format_value(Value{VarType::Time, static_cast<uint64_t>(et)})},
                       {"type", "TIME"},
                       {"presentationHint", {{"attributes", json::array({"readOnly"})}}},
                       {"variablesReference", 0}});
      }
    }
  }
  return out;
}

// A group reference shows local names, so the block's name is put in front: T1 under a group of
// FB1 is looked up as FB1.T1. Other references show full names, which are looked up as they are.
const Variable* DapSession::variable_in(int ref, const std::string& name) const {
  if (ref >= kGroups) {
    const int b = (ref - kGroups) / 4;
    if (b < static_cast<int>(map_->blocks().size())) return map_->find(map_->blocks()[b].name + "." + upper(name));
  }
  return map_->find(upper(name));
}

std::string DapSession::set_variable(const Variable& v, const std::string& text, bool hex, std::string& error) {
  const StopKind k = debugger_->position().kind;
  // A stop at a scenario line or at a cycle's end counts as between cycles, whatever in_cycle()
  // says.
  const bool in_cycle = debugger_->in_cycle() && k != StopKind::Line && k != StopKind::CycleEnd;
  // Between cycles the program's own variables are refused, since the next cycle would write over
  // the change. Host variables are accepted at any stop.
  if (!in_cycle && v.role != Role::Host) {
    error = v.name + " is written by the program" + (v.feeds.empty() ? "" : " (" + v.feeds + ")") +
            "; between cycles only host variables can be set (a lasting force is the scenario's force); stop at an "
            "element in the cycle to change it once there";
    return "";
  }
  const auto value = parse_value(text, v.type, error);
  if (!value) return "";
  // The caller judges success by an empty error, so nothing may be left in it.
  error.clear();
  module_->write(v, value->raw);
  // Makes run() add its note that the results are not those of the scenario as written.
  ++changes_;
  return variable(v, v.name, hex)["value"];
}

// Tries the text as a variable first and as a condition second. A lone name gives its value, the
// name followed by BITS adds the raw bits in hex, and anything else must parse as a condition,
// which gives TRUE or FALSE.
std::optional<std::string> DapSession::evaluate(const std::string& expression, std::string& error) const {
  const auto words = words_of(expression);
  if (words.size() == 1 || (words.size() == 2 && upper(words[1]) == "BITS")) {
    if (const Variable* v = map_->find(upper(words[0]))) return variable(*v, v->name, words.size() == 2)["value"];
  }
  const auto c = condition(expression, error);
  if (!c) {
    error = "evaluate: " + error;
    return std::nullopt;
  }
  // The condition is judged on the values the module holds now, at the stop, through the same read
  // that variable() uses.
  return holds(*c, [this](const Variable& v) { return module_->read(v); }) ? std::string("TRUE") : std::string("FALSE");
}

}  // namespace qvsim
