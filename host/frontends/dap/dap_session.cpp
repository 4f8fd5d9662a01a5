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

}  // namespace

void DapSession::respond(const json& request, json body) {
  json m = json::object();  // filled in place: a response at every step
  m["seq"] = seq_++;
  m["type"] = "response";
  m["request_seq"] = seq_of(request);
  m["command"] = command_of(request);
  m["success"] = true;
  m["body"] = std::move(body);
  channel_.write(m);
}

void DapSession::fail(const json& request, const std::string& message) {
  channel_.write({{"seq", seq_++}, {"type", "response"}, {"request_seq", seq_of(request)}, {"command", command_of(request)},
                  {"success", false}, {"message", message},
                  {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

void DapSession::event(const std::string& name, json body) {
  json m = json::object();
  m["seq"] = seq_++;
  m["type"] = "event";
  m["event"] = name;
  m["body"] = std::move(body);
  channel_.write(m);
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
  json body = json::object();
  body["reason"] = why.reason;
  body["threadId"] = kThread;
  body["allThreadsStopped"] = true;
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
