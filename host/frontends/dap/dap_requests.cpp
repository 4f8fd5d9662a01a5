// The debug adapter's requests: the table from command to handler, and one
// handler each. The session has checked the message and what must have
// come before the request; a handler reads its arguments and answers.
#include <climits>
#include <map>

#include "dap_arguments.h"
#include "dap_session.h"
#include "text.h"
#include "values.h"

namespace qvsim {

using json = nlohmann::json;

const DapSession::Route* DapSession::route_of(const std::string& command) {
  // Built at the first call and never changed, so the pointers handed out stay valid. Where
  // several commands share a handler (disconnect and terminate, or the four that resume), it tells
  // them apart by r.command.
  static const std::map<std::string, Route> kRoutes = {
      {"initialize", {&DapSession::on_initialize, After::Nothing, false}},
      {"launch", {&DapSession::launch, After::Initialize, false}},
      {"disconnect", {&DapSession::on_disconnect, After::Initialize, false}},
      {"terminate", {&DapSession::on_disconnect, After::Initialize, false}},
      {"configurationDone", {&DapSession::on_configuration_done, After::Launch, false}},
      {"threads", {&DapSession::on_threads, After::Launch, false}},
      {"setBreakpoints", {&DapSession::on_set_breakpoints, After::Launch, false}},
      {"setFunctionBreakpoints", {&DapSession::on_set_function_breakpoints, After::Launch, false}},
      {"setExceptionBreakpoints", {&DapSession::on_set_exception_breakpoints, After::Launch, false}},
      {"dataBreakpointInfo", {&DapSession::on_data_breakpoint_info, After::Launch, false}},
      {"setDataBreakpoints", {&DapSession::on_set_data_breakpoints, After::Launch, false}},
      {"pause", {&DapSession::on_pause, After::Launch, false}},
      {"continue", {&DapSession::on_resume, After::Launch, true}},
      {"next", {&DapSession::on_resume, After::Launch, true}},
      {"stepIn", {&DapSession::on_resume, After::Launch, true}},
      {"stepOut", {&DapSession::on_resume, After::Launch, true}},
      {"stackTrace", {&DapSession::on_stack_trace, After::Launch, true}},
      {"scopes", {&DapSession::on_scopes, After::Launch, true}},
      {"variables", {&DapSession::on_variables, After::Launch, true}},
      {"setVariable", {&DapSession::on_set_variable, After::Launch, true}},
      {"evaluate", {&DapSession::on_evaluate, After::Launch, true}},
      {"source", {&DapSession::on_source, After::Launch, false}},
      {"loadedSources", {&DapSession::on_loaded_sources, After::Launch, false}},
  };
  const auto it = kRoutes.find(command);
  return it == kRoutes.end() ? nullptr : &it->second;
}

void DapSession::on_initialize(const Request& r) {
  // The route asks for nothing before initialize, so handle lets a repeated one through and it has
  // to be refused here.
  if (state_ != State::New) return fail(r.message, "initialize: already initialized");
  // Both flags are read before state_ changes: one of the wrong type throws, the session stays
  // New, and the client can initialize again.
  const bool lines_from_1 = dap::flag(r.args, "linesStartAt1", true), columns_from_1 = dap::flag(r.args, "columnsStartAt1", true);
  state_ = State::Initialized;
  line_base_ = lines_from_1 ? 1 : 0;
  column_base_ = columns_from_1 ? 1 : 0;
  // The initialized event is not sent here but at the end of launch. The filter name "errors" must
  // match the one on_set_exception_breakpoints looks for.
  respond(r.message, {{"supportsConfigurationDoneRequest", true},
                      {"supportsFunctionBreakpoints", true},
                      {"supportsConditionalBreakpoints", true},
                      {"supportsHitConditionalBreakpoints", true},
                      {"supportsDataBreakpoints", true},
                      {"supportsSetVariable", true},
                      {"supportsEvaluateForHovers", true},
                      {"supportsValueFormattingOptions", true},
                      {"supportsTerminateRequest", true},
                      {"supportsLoadedSourcesRequest", true},
                      {"exceptionBreakpointFilters",
                       json::array({{{"filter", "errors"}, {"label", "Error reports"},
                                     {"description", "Stop at every error report of the module (such as error 140, a REAL division by zero)"},
                                     {"default", false}}})}});
}

// disconnect ends the session; terminate ends the run and lets the client
// say disconnect after it.
void DapSession::on_disconnect(const Request& r) {
  respond(r.message);
  // disconnect_ ends the serving loops; after a terminate it stays false, so the session keeps
  // reading and can still answer the disconnect.
  disconnect_ = r.command == "disconnect";
  terminate_ = 1;
  // Set only when the request came in at a stop. Without it, a terminate would leave stopped
  // waiting for yet another request.
  if (r.resume) *r.resume = Resume::Terminate;
  // While the run is going, run sends the closing events itself when it ends. Before a run there
  // is no exit code to tell, so terminated goes out alone; after one, sent_exit_ is already set
  // and nothing is sent.
  if (r.command == "terminate" && state_ != State::Running && !sent_exit_) {
    sent_exit_ = true;
    event("terminated");
  }
}

void DapSession::on_configuration_done(const Request& r) {
  // Guards against a second configurationDone, whether it comes during the run or after its end.
  if (state_ != State::Launched) return fail(r.message, "configurationDone: the run has already started");
  // The answer must go out first: run returns only when the scenario is over, and the client would
  // wait for it all that time.
  respond(r.message);
  run();
}

void DapSession::on_threads(const Request& r) {
  respond(r.message, {{"threads", json::array({{{"id", kThread}, {"name", "scenario"}}})}});
}

void DapSession::on_set_breakpoints(const Request& r) {
  respond(r.message, {{"breakpoints", set_breakpoints(r.args)}});
}

void DapSession::on_set_function_breakpoints(const Request& r) {
  respond(r.message, {{"breakpoints", set_function_breakpoints(r.args)}});
}

void DapSession::on_set_exception_breakpoints(const Request& r) {
  bool errors = false;
  for (const json& f : dap::array(r.args, "filters")) {
    // A filter that is not a string fails the request before the debugger is touched; a string
    // other than "errors" is passed over.
    if (!f.is_string()) throw dap::BadArgument("'filters' is not a list of filter names");
    errors |= f == "errors";
  }
  // Set on each request, not only when the filter is present, so a list without "errors" turns the
  // stop off again.
  debugger_->break_on_errors(errors);
  respond(r.message, {{"breakpoints", json::array({{{"verified", true}}})}});
}

void DapSession::on_data_breakpoint_info(const Request& r) {
  const std::string name = dap::text(r.args, "name");
  const int64_t ref = dap::whole(r.args, "variablesReference", 0, 0, INT32_MAX);
  // Reference 0 means the client named no container. A name not found in its container is then
  // tried as a full name in the map, upper-cased so that the case typed makes no difference.
  const Variable* v = ref ? variable_in(static_cast<int>(ref), name) : nullptr;
  if (!v) v = map_->find(upper(name));
  // A null dataId in a successful answer is the protocol's way to say that no data breakpoint can
  // be set here, so this does not use fail.
  if (!v) return respond(r.message, {{"dataId", nullptr}, {"description", "no variable " + name.substr(0, 64)}});
  // The id is the variable's own name rather than a reference that depends on the stop, which is
  // why the client may keep it for later sessions.
  respond(r.message, {{"dataId", v->name},
                      {"description", v->name + " changes (a change the program makes)"},
                      {"accessTypes", json::array({"write"})},
                      {"canPersist", true}});
}

void DapSession::on_set_data_breakpoints(const Request& r) {
  respond(r.message, {{"breakpoints", set_data_breakpoints(r.args)}});
}

void DapSession::on_pause(const Request& r) {
  // While the run is going this request arrives through poll; before configurationDone or after
  // the end there is nothing to pause.
  if (state_ != State::Running) return fail(r.message, "pause: the run is not going");
  debugger_->pause();
  respond(r.message);
}

void DapSession::on_resume(const Request& r) {
  // handle has already checked that the run is stopped; this keeps the pointer from being used
  // when the request did not come through the loop in stopped.
  if (!r.resume) return fail(r.message, r.command + ": the run is not stopped here");
  *r.resume = r.command == "continue" ? Resume::Continue : r.command == "next" ? Resume::Next
            : r.command == "stepIn"   ? Resume::StepIn   : Resume::StepOut;
  // Setting the resume value only ends the loop in stopped after this handler returns, so the
  // client has its answer before the run moves on and can report its next stop.
  respond(r.message, r.command == "continue" ? json{{"allThreadsContinued", true}} : json::object());
}

// The frames are written straight into the outgoing message, without a JSON value in between.
// Nothing else may be sent between open_message and close_response, and the total comes last
// because it is known only once the frames are written.
void DapSession::on_stack_trace(const Request& r) {
  JsonWriter w = open_message();
  w.begin_object().key("stackFrames");
  const size_t frames = write_stack_trace(w);
  w.key("totalFrames").value(static_cast<uint64_t>(frames)).end_object();
  close_response(w, r.message);
}

void DapSession::on_scopes(const Request& r) {
  respond(r.message, {{"scopes", scopes()}});
}

void DapSession::on_variables(const Request& r) {
  // The upper limit of INT32_MAX is what lets the reference be cast to int below without loss; the
  // same holds in on_set_variable.
  const int64_t ref = dap::whole(r.args, "variablesReference", 0, 0, INT32_MAX);
  const bool hex = dap::flag(dap::object(r.args, "format"), "hex", false);
  respond(r.message, {{"variables", variables(static_cast<int>(ref), hex)}});
}

void DapSession::on_set_variable(const Request& r) {
  const int64_t ref = dap::whole(r.args, "variablesReference", 0, 0, INT32_MAX);
  const std::string name = dap::text(r.args, "name"), text = dap::text(r.args, "value");
  const bool hex = dap::flag(dap::object(r.args, "format"), "hex", false);
  // The name is looked up only in the container given, with no second try in the whole map as
  // on_data_breakpoint_info makes.
  const Variable* v = variable_in(static_cast<int>(ref), name);
  if (!v) return fail(r.message, "setVariable: no variable " + name.substr(0, 64) + " there");
  std::string error;
  // Failure is told by a non-empty error, not by the text returned. On success the client is shown
  // that text, not the one it typed.
  const std::string shown = set_variable(*v, text, hex, error);
  if (!error.empty()) return fail(r.message, error);
  respond(r.message, {{"value", shown}, {"type", type_name(v->type)}});
}

void DapSession::on_evaluate(const Request& r) {
  std::string error;
  const auto value = evaluate(dap::text(r.args, "expression"), error);
  if (!value) return fail(r.message, error);
  // Reference 0 tells the client that the result has no children to open.
  respond(r.message, {{"result", *value}, {"variablesReference", 0}});
}

}  // namespace qvsim
