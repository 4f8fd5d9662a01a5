// The requests that read the simulation or keep what it did: names read
// (typed and exact), error counts, coverage, traced rows and saved states.
#include "request_fields.h"
#include "session_sim.h"
#include "session_values.h"

namespace qvsim::session {

namespace {

const Variable& variable(const VariableMap& map, const std::string& name) {
  const Variable* v = map.find(name);
  if (!v) throw Refused(unknown_name(map, name));
  return *v;
}

nlohmann::json counts(const std::map<uint32_t, uint32_t>& by_number) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [number, n] : by_number) out[std::to_string(number)] = n;
  return out;
}

}  // namespace

nlohmann::json Session::read(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {"names"});
  Sim& s = sim();
  nlohmann::json values = nlohmann::json::object();
  for (const std::string& name : f.words("names")) {
    const Variable& v = variable(s.map, name);
    values[name] = described(v, s.module.read(v));
  }
  nlohmann::json out = where_now();
  out["values"] = std::move(values);
  return out;
}

nlohmann::json Session::errors(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {});
  Sim& s = sim();
  const ErrorLog& log = s.runner.errors();
  nlohmann::json out = where_now();
  out.update({{"total", counts(log.total())}, {"since_check", counts(log.since_check())}, {"summary", log.summary()}});
  return out;
}

nlohmann::json Session::coverage(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {"on"});
  Sim& s = sim();
  s.coverage_switch.on = f.flag("on");
  return {{"coverage", s.coverage_switch.on}};
}

nlohmann::json Session::coverage_report(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {});
  Sim& s = sim();
  return {{"summary", s.coverage.summary()}, {"report", nlohmann::json::parse(s.coverage.json())}};
}

// The rows kept so far with the names and types of their columns.
nlohmann::json Session::rows(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {});
  Sim& s = sim();
  nlohmann::json out = s.trace.take();
  nlohmann::json names = nlohmann::json::array(), types = nlohmann::json::array();
  for (const Variable* v : s.trace.signals()) {
    names.push_back(v->name);
    types.push_back(type_name(v->type));
  }
  out["signals"] = std::move(names);
  out["types"] = std::move(types);
  return out;
}

// New names to trace: the rows of the old ones are answered first, so that
// every row has the columns it is answered with.
nlohmann::json Session::trace(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {"signals"});
  Sim& s = sim();
  std::vector<const Variable*> signals;
  for (const std::string& name : f.words("signals")) signals.push_back(&variable(s.map, name));
  nlohmann::json out = rows("rows", nlohmann::json::object());
  s.trace.trace(std::move(signals));
  return out;
}

nlohmann::json Session::save_state(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {"path"});
  Sim& s = sim();
  std::string why;
  const auto state = s.runner.capture(why);
  if (!state || !write_state(f.text("path"), *state, s.identity, why)) throw Refused("cannot save the state: " + why);
  return where_now();
}

// The session starts again from the state, as qvsim run --load-state starts
// a scenario: its snapshots are gone, the state's period, clock and forces hold.
nlohmann::json Session::load_state(const std::string& kind, const nlohmann::json& request) {
  const Fields f(request, kind, {"path"});
  Sim& s = sim();
  std::string why;
  const auto state = read_state(f.text("path"), s.identity, s.map, why);
  if (!state) throw Refused(why);
  start(&*state);
  if (s.result.failures) {  // the runner could not apply it: nothing of it holds
    const std::string note = s.result.note;
    start(nullptr);
    throw Refused(note + "; the session starts again at t = 0");
  }
  return where_now();
}

}  // namespace qvsim::session
