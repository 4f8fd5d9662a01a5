#include "dap_session.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "console_report.h"
#include "dap_arguments.h"
#include "exit_status.h"
#include "state.h"
#include "text.h"
#include "values.h"

namespace qvsim {

namespace {

using json = nlohmann::json;

constexpr int kThread = 1;

// What the run says of itself, as output events.
class ResultOutput : public Listener {
 public:
  explicit ResultOutput(std::function<void(const std::string&, const std::string&)> out) : out_(std::move(out)) {}
  void on_check(const CheckEvent& e) override {
    if (!e.passed)
      out_((e.command ? e.command->where() : std::string()) + ": " + e.message + " (t = " + format_seconds(e.where.time_ns) +
               ", cycle " + std::to_string(e.where.cycle) + ")\n",
           "stderr");
  }
  void on_echo(const Where&, const std::string& text) override { out_(text + "\n", "stdout"); }
  void on_note(const Where&, const std::string& text) override { out_(text + "\n", "console"); }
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

namespace {

// What a response echoes of its request: its seq and command, when they are of their types.
json seq_of(const json& request) {
  const auto it = request.find("seq");
  return it != request.end() && it->is_number_integer() ? *it : json(0);
}

std::string command_of(const json& request) {
  const auto it = request.find("command");
  return it != request.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A host input's name or value, written into the free run's scenario text:
// one word, so that it cannot end its line or start a comment.
bool one_word(const std::string& s) {
  return !s.empty() && s[0] != '#' &&
         std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

}  // namespace

void DapSession::respond(const json& request, json body) {
  channel_.write({{"seq", seq_++}, {"type", "response"}, {"request_seq", seq_of(request)},
                  {"command", command_of(request)}, {"success", true}, {"body", std::move(body)}});
}

void DapSession::fail(const json& request, const std::string& message) {
  channel_.write({{"seq", seq_++}, {"type", "response"}, {"request_seq", seq_of(request)}, {"command", command_of(request)},
                  {"success", false}, {"message", message},
                  {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

void DapSession::event(const std::string& name, json body) {
  channel_.write({{"seq", seq_++}, {"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

void DapSession::output(const std::string& text, const std::string& category) {
  event("output", {{"category", category}, {"output", text}});
}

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
  while (!disconnect_) {
    auto m = channel_.read_ready();  // only what has come whole: the run does not wait for the client
    if (!m) {
      if (channel_.ended()) disconnect_ = true;
      break;
    }
    if (!m->body) {
      fail(json(), "qvsim dap: unreadable message: " + m->error);
      continue;
    }
    handle(*m->body, nullptr);
  }
  if (disconnect_) terminate_ = 1;
}

Resume DapSession::stopped(const Stop& why) {
  // Once the client has said disconnect or terminate, the run ends at its
  // next stop: no stop is shown, and no request after that one is served.
  if (disconnect_ || terminate_) return Resume::Terminate;
  stopped_ = true;
  json body = {{"reason", why.reason}, {"threadId", kThread}, {"allThreadsStopped", true}};
  if (!why.description.empty()) body["description"] = body["text"] = why.description;
  if (!why.breakpoints.empty()) body["hitBreakpointIds"] = why.breakpoints;
  event("stopped", body);
  std::optional<Resume> resume;
  while (!resume) {
    auto m = channel_.read();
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
  stopped_ = false;
  return *resume;
}

void DapSession::handle(const json& request, std::optional<Resume>* resume) {
  const auto type = request.find("type");
  if (type == request.end() || !type->is_string() || *type != "request" || command_of(request).empty()) {
    fail(request, "not a request");
    return;
  }
  const auto seq = request.find("seq");
  if (seq != request.end() && !seq->is_number_integer()) return fail(request, "'seq' is not a whole number");
  const std::string command = command_of(request);
  const auto arguments = request.find("arguments");
  if (arguments != request.end() && !arguments->is_object() && !arguments->is_null())
    return fail(request, command + ": 'arguments' is not an object");
  static const json kNone = json::object();
  const json& args = arguments != request.end() && arguments->is_object() ? *arguments : kNone;
  auto need_stopped = [&]() {
    if (stopped_) return true;
    fail(request, command + ": the run is not stopped");
    return false;
  };
  static const std::set<std::string> kKnown = {
      "initialize", "launch", "disconnect", "terminate", "configurationDone", "threads", "setBreakpoints",
      "setFunctionBreakpoints", "setExceptionBreakpoints", "dataBreakpointInfo", "setDataBreakpoints", "pause",
      "continue", "next", "stepIn", "stepOut", "stackTrace", "scopes", "variables", "setVariable", "evaluate"};
  if (!kKnown.count(command)) return fail(request, "unknown request '" + command.substr(0, 64) + "'");
  try {
    if (command == "initialize") {
      if (state_ != State::New) return fail(request, "initialize: already initialized");
      const bool lines_from_1 = dap::flag(args, "linesStartAt1", true), columns_from_1 = dap::flag(args, "columnsStartAt1", true);
      state_ = State::Initialized;
      line_base_ = lines_from_1 ? 1 : 0;
      column_base_ = columns_from_1 ? 1 : 0;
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
    if (command == "launch") return launch(request, args);
    if (command == "disconnect" || command == "terminate") {
      respond(request);
      disconnect_ = command == "disconnect";
      terminate_ = 1;
      if (resume) *resume = Resume::Terminate;
      if (command == "terminate" && state_ != State::Running && !sent_exit_) {
        sent_exit_ = true;
        event("terminated");
      }
      return;
    }
    if (state_ == State::Initialized) return fail(request, command + ": launch first");
    if (command == "configurationDone") {
      if (state_ != State::Launched) return fail(request, "configurationDone: the run has already started");
      respond(request);
      run();
      return;
    }
    if (command == "threads") return respond(request, {{"threads", json::array({{{"id", kThread}, {"name", "scenario"}}})}});
    if (command == "setBreakpoints") return respond(request, {{"breakpoints", set_breakpoints(args)}});
    if (command == "setFunctionBreakpoints") return respond(request, {{"breakpoints", set_function_breakpoints(args)}});
    if (command == "setExceptionBreakpoints") {
      bool errors = false;
      for (const json& f : dap::array(args, "filters")) {
        if (!f.is_string()) throw dap::BadArgument("'filters' is not a list of filter names");
        errors |= f == "errors";
      }
      debugger_->break_on_errors(errors);
      return respond(request, {{"breakpoints", json::array({{{"verified", true}}})}});
    }
    if (command == "dataBreakpointInfo") {
      const std::string name = dap::text(args, "name");
      const int64_t ref = dap::whole(args, "variablesReference", 0, 0, INT32_MAX);
      const Variable* v = ref ? variable_in(static_cast<int>(ref), name) : nullptr;
      if (!v) v = map_->find(upper(name));
      if (!v) return respond(request, {{"dataId", nullptr}, {"description", "no variable " + name.substr(0, 64)}});
      return respond(request, {{"dataId", v->name},
                               {"description", v->name + " changes (a change the program makes)"},
                               {"accessTypes", json::array({"write"})},
                               {"canPersist", true}});
    }
    if (command == "setDataBreakpoints") return respond(request, {{"breakpoints", set_data_breakpoints(args)}});
    if (command == "pause") {
      if (state_ != State::Running) return fail(request, "pause: the run is not going");
      debugger_->pause();
      return respond(request);
    }
    if (command == "continue" || command == "next" || command == "stepIn" || command == "stepOut") {
      if (!need_stopped()) return;
      if (!resume) return fail(request, command + ": the run is not stopped here");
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
      const int64_t ref = dap::whole(args, "variablesReference", 0, 0, INT32_MAX);
      const bool hex = dap::flag(dap::object(args, "format"), "hex", false);
      return respond(request, {{"variables", variables(static_cast<int>(ref), hex)}});
    }
    if (command == "setVariable") {
      if (!need_stopped()) return;
      const int64_t ref = dap::whole(args, "variablesReference", 0, 0, INT32_MAX);
      const std::string name = dap::text(args, "name"), text = dap::text(args, "value");
      const bool hex = dap::flag(dap::object(args, "format"), "hex", false);
      const Variable* v = variable_in(static_cast<int>(ref), name);
      if (!v) return fail(request, "setVariable: no variable " + name.substr(0, 64) + " there");
      std::string error;
      const std::string shown = set_variable(*v, text, hex, error);
      if (!error.empty()) return fail(request, error);
      return respond(request, {{"value", shown}, {"type", type_name(v->type)}});
    }
    if (command == "evaluate") {
      if (!need_stopped()) return;
      std::string error;
      const auto value = evaluate(dap::text(args, "expression"), error);
      if (!value) return fail(request, error);
      return respond(request, {{"result", *value}, {"variablesReference", 0}});
    }
    fail(request, "unknown request '" + command + "'");
  } catch (const dap::BadArgument& e) {
    fail(request, command + ": " + e.what());
  } catch (const json::exception& e) {
    fail(request, command + ": bad arguments (" + e.what() + ")");
  }
}

void DapSession::launch(const json& request, const json& args) {
  if (state_ != State::Initialized) return fail(request, "launch: already launched");
  // Every argument is read (and its type checked) before anything is loaded.
  const std::string module_path = dap::text(args, "module", default_module_);
  std::string map_path = dap::text(args, "map");
  const std::string period_text = dap::text(args, "period", "100ms"), save_state = dap::text(args, "saveState");
  const std::string program = dap::text(args, "program");
  const bool stop_on_entry = dap::flag(args, "stopOnEntry", false);
  if (!save_state.empty() && !may_write_files_) return fail(request, "launch: this session writes no files (saveState)");
  const json& inputs = dap::object(args, "hostInputs");
  const int64_t cycles = dap::whole(args, "cycles", 100, 1, 1'000'000'000'000'000);
  std::string free_run;  // a free run: the host inputs given, then cycles
  if (program.empty()) {
    for (const auto& [name, value] : inputs.items()) {
      const std::string text = value.is_string() ? value.get<std::string>()
                             : value.is_number() || value.is_boolean() ? value.dump() : std::string();
      if (!one_word(name)) return fail(request, "launch: hostInputs: " + quoted(name) + " is not a variable's name");
      if (!one_word(text)) return fail(request, "launch: hostInputs: the value of " + name + " is not one word (a number, TRUE or FALSE, 16#..)");
      free_run += "set " + name + " = " + text + "\n";
    }
    free_run += "run " + std::to_string(cycles) + " cycles\n";
  }
  if (map_path.empty())
    map_path = module_path == default_module_ && !default_map_.empty()
                   ? default_map_
                   : std::filesystem::path(module_path).replace_extension(".vars").string();
  std::string error;
  map_ = VariableMap::load(map_path, error);
  if (!map_) return fail(request, "launch: " + error);
  module_ = LoadedModule::open(module_path, *map_, error);
  if (!module_) return fail(request, "launch: " + error);
  const auto period = parse_duration_ns(period_text);
  if (!period || *period < 1'000'000) return fail(request, "launch: period " + quoted(period_text) + " is not a duration of at least 1ms");
  period_ns_ = *period;
  save_state_ = save_state;
  std::vector<std::string> errors;
  ParseOptions options{period_ns_, 0};
  if (!program.empty()) scenario_ = parse_scenario(program, *map_, options, errors);
  else scenario_ = parse_scenario_text("free run", &free_run, *map_, options, errors);
  if (!scenario_) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "\n") + e;
    return fail(request, "launch: " + all);
  }
  dispatcher_ = std::make_unique<Dispatcher>(*module_);
  debugger_ = std::make_unique<Debugger>(*module_, *map_, *this, &terminate_);
  if (stop_on_entry) debugger_->stop_on_entry();
  results_ = std::make_unique<ResultOutput>([this](const std::string& t, const std::string& c) { output(t, c); });
  dispatcher_->subscribe(debugger_.get());
  dispatcher_->subscribe(results_.get());
  runner_ = std::make_unique<Runner>(*module_, *map_, *dispatcher_,
                                     RunnerOptions{period_ns_, 0, false, &terminate_, nullptr});
  state_ = State::Launched;
  respond(request);
  event("initialized");
}

void DapSession::run() {
  state_ = State::Running;
  event("process", {{"name", scenario_->path}, {"startMethod", "launch"}});
  const ScenarioResult r = runner_->run(*scenario_);
  exit_status_ = static_cast<int>(exit_status(r.outcome));
  if (changes_ > 0)
    output("note: " + std::to_string(changes_) + (changes_ == 1 ? " value was" : " values were") +
               " changed from the debugger: these results are not those of the scenario as written\n",
           "stderr");
  if (!save_state_.empty() && !terminate_) {
    std::string why;
    const auto state = runner_->capture(why);
    const EpdbEntry* e = module_->entry();
    const ModuleIdentity id{module_->version_text(), e->instanceName ? e->instanceName : "?", e->instanceSize,
                            layout_checksum(*map_)};
    if (!state || !write_state(save_state_, *state, id, why)) output("cannot save the state: " + why + "\n", "stderr");
  }
  state_ = State::Ended;
  if (!sent_exit_) {
    sent_exit_ = true;
    event("exited", {{"exitCode", exit_status_}});
    event("terminated");
  }
}

}  // namespace qvsim
