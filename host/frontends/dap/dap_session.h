// qvsim dap: a debug adapter (the Debug Adapter Protocol) over a channel.
// It answers the client's requests, launches a scenario (or a free run) on
// the module with the debugger engine following it, and while the run
// stands still shows its stack, scopes and values, changes values and
// evaluates the scenario language's conditions; the program's listings are
// its sources for the element frames. Every request it cannot
// serve gets an error response, and the session goes on. Its channel may be
// standard input and output or text in memory (the tests, the fuzz target).
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dap_channel.h"
#include "dap_json_writer.h"
#include "debugger.h"
#include "dispatcher.h"
#include "loaded_module.h"
#include "program_listing.h"
#include "runner.h"
#include "scenario.h"
#include "variable_map.h"

namespace qvsim {

class DapSession : public StopHandler {
 public:
  // A launch that names no module runs default_module, with default_map
  // (empty: the module's own, beside it as .vars) unless it names a map;
  // may_write_files: whether it may save the state at the end.
  DapSession(DapChannel& channel, std::string default_module, std::string default_map = "", bool may_write_files = true)
      : channel_(channel), default_module_(std::move(default_module)), default_map_(std::move(default_map)),
        may_write_files_(may_write_files) {}
  // Serves until the client disconnects or the input ends; the exit status.
  int serve();

  Resume stopped(const Stop& why) override;
  void poll() override;

 private:
  using json = nlohmann::json;
  enum class State { New, Initialized, Launched, Running, Ended };
  static constexpr int kThread = 1;  // the one thread the client is shown: the scenario
  static constexpr unsigned kLookEvery = 64;  // polls (cycles, scenario lines) per look at the channel

  // A request as its handler sees it: the message, its command, its
  // arguments (an object, empty when it has none), and where to say how a
  // stopped run goes on (null while the run is not stopped here).
  struct Request {
    const json& message;
    const std::string& command;
    const json& args;
    std::optional<Resume>* resume;
  };
  // A command's handler, and what must have come before it: initialize,
  // launch too, and whether the run must stand still.
  enum class After { Nothing, Initialize, Launch };
  struct Route {
    void (DapSession::*handler)(const Request&);
    After after;
    bool stopped;
  };
  // The route of a command; null for a command this adapter does not know.
  static const Route* route_of(const std::string& command);

  // One request; resume is set when it lets a stopped run go on.
  void handle(const json& request, std::optional<Resume>* resume);
  void respond(const json& request, json body = json::object());
  void fail(const json& request, const std::string& message);
  void event(const std::string& name, json body = json::object());
  // A response or an event written in place: open_message starts it, the
  // caller writes its body's value, a close writes the rest and sends it.
  JsonWriter open_message();
  void close_response(JsonWriter& w, const json& request);
  void close_event(JsonWriter& w, std::string_view name);
  void output(const std::string& text, const std::string& category = "console");

  // The requests, one handler each (dap_requests.cpp).
  void on_initialize(const Request& r);
  void on_disconnect(const Request& r);  // and terminate
  void on_configuration_done(const Request& r);
  void on_threads(const Request& r);
  void on_set_breakpoints(const Request& r);
  void on_set_function_breakpoints(const Request& r);
  void on_set_exception_breakpoints(const Request& r);
  void on_data_breakpoint_info(const Request& r);
  void on_set_data_breakpoints(const Request& r);
  void on_pause(const Request& r);
  void on_resume(const Request& r);  // continue, next, stepIn, stepOut
  void on_stack_trace(const Request& r);
  void on_scopes(const Request& r);
  void on_variables(const Request& r);
  void on_set_variable(const Request& r);
  void on_evaluate(const Request& r);
  void on_source(const Request& r);  // a listing's text (dap_listing.cpp)
  void on_loaded_sources(const Request& r);

  // The run's life (dap_launch.cpp): loaded and made ready, then run to its end.
  void launch(const Request& r);
  void run();
  json set_breakpoints(const json& args);
  json set_function_breakpoints(const json& args);
  json set_data_breakpoints(const json& args);
  // The listings as sources (dap_listing.cpp): one as the client is told of
  // it, the one a client's source names, a breakpoint on its lines, and where
  // an element (or a function's own entry) stands in them.
  json listing_source(size_t listing) const;
  void write_listing_source(JsonWriter& w, size_t listing) const;
  std::optional<size_t> listing_of(const json& source) const;
  json set_listing_breakpoints(const json& args, size_t listing);
  std::optional<ListingPlace> place_of(uint32_t offset, bool entry) const;
  // An element's name in a frame ("Z_FS06_AI_R AI_01"), found once.
  const std::string& element_name_of(const Element& e) const;
  // The frames, written as an array; how many.
  size_t write_stack_trace(JsonWriter& w) const;
  json scopes() const;
  json variables(int reference, bool hex) const;
  json variable(const Variable& v, const std::string& shown_name, bool hex) const;
  // A timer's elapsed time, by the name the variables show it under ("OO2_1.TON_WARN.ET").
  std::optional<Value> timer_elapsed(const std::string& name) const;
  Value elapsed(uint32_t timer) const;  // of the timer element at this offset
  const Variable* variable_in(int reference, const std::string& name) const;
  std::string set_variable(const Variable& v, const std::string& text, bool hex, std::string& error);
  std::optional<std::string> evaluate(const std::string& expression, std::string& error) const;
  std::optional<Condition> condition(const std::string& text, std::string& error) const;
  // A breakpoint's condition and hit count into rule; why they are refused, or empty.
  std::string conditions_of(const json& b, BreakpointRule& rule) const;
  int current_block() const;  // the innermost open block, or -1
  std::string file_of(const std::string& client_path) const;
  // A scenario file's canonical path, found once (a look costs system calls at every stop).
  const std::string& canonical_path(const std::string& file) const;
  // Its last part ("pair_discrepancy.qvs"), found once.
  const std::string& file_name_of(const std::string& path) const;

  DapChannel& channel_;
  std::string default_module_, default_map_;
  bool may_write_files_;
  State state_ = State::New;
  bool stopped_ = false, disconnect_ = false, sent_exit_ = false;
  int seq_ = 1, next_breakpoint_id_ = 1, exit_status_ = 0;
  unsigned changes_ = 0;  // values written from the debugger
  unsigned polls_ = 0;
  int line_base_ = 1, column_base_ = 1;  // the client's first line and column (1, or 0)
  std::optional<VariableMap> map_;
  std::vector<Listing> listings_;
  mutable std::vector<std::string> listing_texts_;
  mutable std::unordered_map<uint64_t, std::string> element_names_;  // by offset and code  // each listing as a source, as JSON text
  mutable std::map<std::string, std::string> canonical_paths_, file_names_;
  std::optional<LoadedModule> module_;
  std::optional<Scenario> scenario_;
  int64_t period_ns_ = 100'000'000;
  std::string save_state_;
  volatile int terminate_ = 0;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<Debugger> debugger_;
  std::unique_ptr<Runner> runner_;
  std::unique_ptr<Listener> results_;
};

}  // namespace qvsim
