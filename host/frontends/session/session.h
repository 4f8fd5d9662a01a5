// qvsim session: one simulation driven by requests, one JSON object per
// line, each answered by one JSON line (the request's "id" echoed). A
// request that is a scenario command (set, force, run, expect, wait, ...)
// is written as its scenario line, read by the scenario language, checked
// against what earlier requests put in force, and run by the runner, so its
// messages are those of qvsim run. Nothing runs a cycle unless asked. A bad
// request is answered {"ok": false, "error": "session:N: ..."} (N: its line
// of input) and the session goes on.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "loaded_module.h"
#include "state.h"
#include "variable_map.h"

namespace qvsim::session {

class Fields;

struct SessionOptions {
  std::string module_path;  // the module a first request loads unless "load" names one
  std::string map_path;     // empty: the module's .vars file
  // A module and map loaded already (by a test): used instead of the paths.
  LoadedModule* module = nullptr;
  const VariableMap* map = nullptr;
};

class Session {
 public:
  explicit Session(SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One line of input, and its answer (no line break); a blank line is no
  // request and has none (empty).
  std::string answer(const std::string& line);
  // The answer to a line that is not read (too long), with why.
  std::string refuse(const std::string& why);
  // After "close".
  bool closed() const { return closed_; }

 private:
  struct Sim;
  using Handler = nlohmann::json (Session::*)(const std::string& kind, const nlohmann::json& request);

  // Loading and the requests about the session itself (session.cpp).
  nlohmann::json respond(const nlohmann::json& request);
  nlohmann::json load(const std::string& kind, const nlohmann::json& request);
  nlohmann::json close(const std::string& kind, const nlohmann::json& request);
  nlohmann::json status(const std::string& kind, const nlohmann::json& request);
  Sim& sim();  // loads the default module and map first if none is loaded
  void open(const std::string& module_path, std::string map_path);
  void start(const SimState* from);
  nlohmann::json where_now() const;

  // Requests that are scenario commands (session_commands.cpp).
  nlohmann::json command(const std::string& kind, const nlohmann::json& request);
  nlohmann::json execute(const std::string& line);

  // Reads, error counts, coverage, traces and saved states (session_queries.cpp).
  nlohmann::json read(const std::string& kind, const nlohmann::json& request);
  nlohmann::json errors(const std::string& kind, const nlohmann::json& request);
  nlohmann::json coverage(const std::string& kind, const nlohmann::json& request);
  nlohmann::json coverage_report(const std::string& kind, const nlohmann::json& request);
  nlohmann::json trace(const std::string& kind, const nlohmann::json& request);
  nlohmann::json rows(const std::string& kind, const nlohmann::json& request);
  nlohmann::json save_state(const std::string& kind, const nlohmann::json& request);
  nlohmann::json load_state(const std::string& kind, const nlohmann::json& request);

  static const std::map<std::string, Handler>& handlers();
  std::string where() const { return "session:" + std::to_string(line_); }

  SessionOptions options_;
  std::optional<VariableMap> own_map_;
  std::optional<LoadedModule> own_module_;
  std::unique_ptr<Sim> sim_;
  int line_ = 0;
  bool closed_ = false;
};

}  // namespace qvsim::session
