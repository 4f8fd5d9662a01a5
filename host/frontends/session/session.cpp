// The session's requests by name, each answer with its id, loading the
// module and map, and the requests about the session itself.
#include "session.h"

#include <filesystem>

#include "request_fields.h"
#include "session_sim.h"

namespace qvsim::session {

Session::Session(SessionOptions options) : options_(std::move(options)) {}
// Defined here, where session_sim.h is included, because destroying the owned Sim needs its full
// definition.
Session::~Session() = default;

// Built once, on first use. Many names share the command handler, which is passed the request's
// name as kind and so can tell them apart. The map is sorted, so the list of known requests in a
// refusal comes out in alphabetical order.
const std::map<std::string, Session::Handler>& Session::handlers() {
  static const std::map<std::string, Handler> table = {
      {"load", &Session::load},           {"close", &Session::close},
      {"status", &Session::status},       {"set", &Session::command},
      {"force", &Session::command},       {"release", &Session::command},
      {"run", &Session::command},         {"expect", &Session::command},
      {"expect_errors", &Session::command}, {"wait", &Session::command},
      {"hold", &Session::command},        {"ramp", &Session::command},
      {"play", &Session::command},        {"init", &Session::command},
      {"period", &Session::command},      {"clock_start", &Session::command},
      {"snapshot", &Session::command},    {"restore", &Session::command},
      {"echo", &Session::command},        {"command", &Session::command},
      {"read", &Session::read},           {"errors", &Session::errors},
      {"coverage", &Session::coverage},   {"coverage_report", &Session::coverage_report},
      {"trace", &Session::trace},         {"rows", &Session::rows},
      {"save_state", &Session::save_state}, {"load_state", &Session::load_state},
  };
  return table;
}

// Takes one line of input and returns one line of JSON, or an empty string for a blank line, which
// is still counted in line_.
std::string Session::answer(const std::string& text) {
  ++line_;
  if (text.find_first_not_of(" \t\r") == std::string::npos) return "";
  // With exceptions turned off, bad JSON comes back as a discarded value, not as a throw.
  nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
  nlohmann::json out;
  if (request.is_discarded()) {
    out = {{"ok", false}, {"error", where() + ": the request is not JSON (one object per line)"}};
  } else {
    out = respond(request);
    // The id is copied back whatever its type, and on refusals too, so a client can match answers
    // to requests.
    if (request.is_object() && request.contains("id")) out["id"] = request["id"];
  }
  // Invalid UTF-8 is replaced, since the default handler would throw here, outside the try block
  // of respond.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Answers for a line without parsing it, and counts it as answer does.
std::string Session::refuse(const std::string& why) {
  ++line_;
  return nlohmann::json{{"ok", false}, {"error", where() + ": " + why}}.dump();
}

// Runs the handler and turns what it throws into an answer with ok false, so a refused request
// does not end the session.
nlohmann::json Session::respond(const nlohmann::json& request) {
  try {
    if (closed_) throw Refused("the session is closed");
    if (!request.is_object()) throw Refused(std::string("a request is a JSON object, not ") + request.type_name());
    if (!request.contains("request") || !request["request"].is_string())
      throw Refused("a request names what it asks in \"request\" (a string)");
    const std::string kind = request["request"].get<std::string>();
    const auto it = handlers().find(kind);
    if (it == handlers().end()) {
      std::string known;
      for (const auto& [name, handler] : handlers()) known += (known.empty() ? "" : ", ") + name;
      throw Refused("unknown request \"" + kind + "\" (the requests: " + known + ")");
    }
    nlohmann::json out = (this->*(it->second))(kind, request);
    out["ok"] = true;
    return out;
  } catch (const Refused& e) {
    return {{"ok", false}, {"error", where() + ": " + e.what()}};
  } catch (const Mistakes& e) {
    std::string all;
    for (const std::string& m : e.messages) all += (all.empty() ? "" : "\n") + m;
    return {{"ok", false}, {"error", all}, {"errors", e.messages}};
  } catch (const std::exception& e) {
    return {{"ok", false}, {"error", where() + ": the request failed: " + e.what()}};
  }
}

void Session::open(const std::string& module_path, std::string map_path) {
  // A module and map supplied in the options are used in place, and the paths are then only passed
  // along to Sim.
  if (options_.module && options_.map) {
    sim_ = std::make_unique<Sim>(*options_.module, *options_.map, module_path, map_path);
  } else {
    // Without a map path, the map is looked for beside the module: plant.so gives plant.vars.
    if (map_path.empty()) map_path = std::filesystem::path(module_path).replace_extension(".vars").string();
    std::string error;
    auto map = VariableMap::load(map_path, error);
    if (!map) throw Refused(error);
    // The map moves to its lasting place before the module is opened against it, and both are in
    // place before Sim is built on them.
    own_map_.emplace(std::move(*map));
    auto module = LoadedModule::open(module_path, *own_map_, error);
    if (!module) {
      // Drops the map again, so a failed load leaves neither map nor sim_ behind and another load
      // can be tried.
      own_map_.reset();
      throw Refused(error);
    }
    own_module_.emplace(std::move(*module));
    sim_ = std::make_unique<Sim>(*own_module_, *own_map_, module_path, map_path);
  }
  start(nullptr);
}

// A fresh start, as a scenario starts: t = 0 and initialised, or the state given.
void Session::start(const SimState* from) {
  Sim& s = *sim_;
  // The old result is cleared before the runner is handed it, so the expectation and failure
  // counts start again from zero.
  s.result = ScenarioResult{};
  s.runner.start(s.scenario, s.result, from);
  ParseOptions parse;
  // The checker is rebuilt with the same starting state as the runner, so both begin from the same
  // point.
  parse.start_state = from;
  s.checker = std::make_unique<OrderChecker>(s.map, parse);
  s.events.take();
}

// Loads the module from the options on first use. A request that comes here before any load
// therefore settles which module the session has, and a later load is refused.
Session::Sim& Session::sim() {
  if (!sim_) open(options_.module_path, options_.map_path);
  return *sim_;
}

// Reads sim_ directly, so the caller must have gone through sim() or open first.
nlohmann::json Session::where_now() const {
  return {{"time_ns", sim_->module.time_ns()}, {"cycle", sim_->module.cycles()}};
}

nlohmann::json Session::load(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {"module", "map"});
  if (sim_) throw Refused("a module is loaded already (" + sim_->module_path + "); a session loads one, once");
  open(f.has("module") ? f.text("module") : options_.module_path, f.has("map") ? f.text("map") : options_.map_path);
  // Passes an empty object because status accepts no fields of its own and would refuse load's
  // module and map.
  return status(kind, nlohmann::json::object());
}

nlohmann::json Session::status(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {});
  Sim& s = sim();
  nlohmann::json out = where_now();
  out.update({{"module", s.module_path}, {"map", s.map_path}, {"program", s.module.program_name()},
              {"version", s.module.version_text()}, {"period_ns", s.module.period_ns()},
              {"expectations", s.result.expectations}, {"failures", s.result.failures},
              {"coverage", s.coverage_switch.on}});
  return out;
}

nlohmann::json Session::close(const std::string& kind, const nlohmann::json& request) {
  // Refuses stray fields before closed_ is set, so a malformed close leaves the session open.
  // After a good one, respond refuses each further request.
  const Fields f(request, kind, {});
  closed_ = true;
  return {{"closed", true}};
}

}  // namespace qvsim::session
