#include "dap_session.h"

#include "dap_arguments.h"

namespace qvsim {

namespace {

using json = nlohmann::json;

// What a response echoes of its request: its seq and command, when they are of their types.
json seq_of(const json& request) {
  const auto it = request.find("seq");
  return it != request.end() && it->is_number_integer() ? *it : json(0);
}

std::string command_of(const json& request) {
  const auto it = request.find("command");
  return it != request.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void write_seq_of(JsonWriter& w, const json& request) {
  const auto it = request.find("seq");
  if (it == request.end() || !it->is_number_integer()) w.value(0);
  else if (it->is_number_unsigned()) w.value(it->get<uint64_t>());
  else w.value(it->get<int64_t>());
}

std::string_view command_view(const json& request) {
  const auto it = request.find("command");
  return it != request.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : std::string_view();
}

}  // namespace

// The members in name order, as a parsed message prints: body first.
JsonWriter DapSession::open_message() {
  JsonWriter w(channel_.begin_message());
  w.begin_object().key("body");
  return w;
}

void DapSession::close_response(JsonWriter& w, const json& request) {
  w.key("command").value(command_view(request)).key("request_seq");
  write_seq_of(w, request);
  w.key("seq").value(seq_++).key("success").value(true).key("type").value("response").end_object();
  channel_.end_message();
}

void DapSession::close_event(JsonWriter& w, std::string_view name) {
  w.key("event").value(name).key("seq").value(seq_++).key("type").value("event").end_object();
  channel_.end_message();
}

void DapSession::respond(const json& request, json body) {
  JsonWriter w = open_message();
  w.value(body);
  close_response(w, request);
}

void DapSession::fail(const json& request, const std::string& message) {
  channel_.write({{"seq", seq_++}, {"type", "response"}, {"request_seq", seq_of(request)}, {"command", command_of(request)},
                  {"success", false}, {"message", message},
                  {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

void DapSession::event(const std::string& name, json body) {
  JsonWriter w = open_message();
  w.value(body);
  close_event(w, name);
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
  channel_.flush();
  return exit_status_;
}

// Requests that come while the run goes on, looked for at every
// kLookEvery-th call: a look is a system call, and a cycle costs less.
void DapSession::poll() {
  if (++polls_ % kLookEvery != 0) return;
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
  JsonWriter w = open_message();
  w.begin_object().key("allThreadsStopped").value(true);
  if (!why.description.empty()) w.key("description").value(why.description);
  if (!why.breakpoints.empty()) {
    w.key("hitBreakpointIds").begin_array();
    for (const int id : why.breakpoints) w.value(id);
    w.end_array();
  }
  w.key("reason").value(why.reason);
  if (!why.description.empty()) w.key("text").value(why.description);
  w.key("threadId").value(kThread).end_object();
  close_event(w, "stopped");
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

// A request is checked as a message first (its type, seq and arguments),
// then its command is looked up, then what must have come before it, and
// only then is it handed to its handler. A handler's bad argument fails
// the request by the command's name.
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
  const Route* route = route_of(command);
  if (!route) return fail(request, "unknown request '" + command.substr(0, 64) + "'");
  try {
    if (route->after != After::Nothing && state_ == State::New) return fail(request, command + ": initialize first");
    if (route->after == After::Launch && state_ == State::Initialized) return fail(request, command + ": launch first");
    if (route->stopped && !stopped_) return fail(request, command + ": the run is not stopped");
    (this->*route->handler)(Request{request, command, args, resume});
  } catch (const dap::BadArgument& e) {
    fail(request, command + ": " + e.what());
  } catch (const json::exception& e) {
    fail(request, command + ": bad arguments (" + e.what() + ")");
  }
}

}  // namespace qvsim
