// The simulation a session drives, once its module is loaded: the same
// dispatcher and runner as a run, and the session's own listeners.
#pragma once

#include <memory>

#include "coverage.h"
#include "dispatcher.h"
#include "runner.h"
#include "scenario.h"
#include "session.h"
#include "session_events.h"

namespace qvsim::session {

struct Session::Sim {
  Sim(LoadedModule& m, const VariableMap& vm, const std::string& module, const std::string& map_file)
      : module(m), map(vm), module_path(module), map_path(map_file), identity(module_identity(m, vm)), dispatcher(m),
        runner(m, vm, dispatcher, RunnerOptions{}), trace(m), coverage(m, vm), coverage_switch(coverage) {
    for (Listener* l : {static_cast<Listener*>(&events), static_cast<Listener*>(&trace),
                        static_cast<Listener*>(&coverage_switch)})
      dispatcher.subscribe(l);
  }

  LoadedModule& module;
  const VariableMap& map;
  std::string module_path, map_path;
  ModuleIdentity identity;
  Dispatcher dispatcher;
  Runner runner;
  RequestEvents events;
  TraceRows trace;
  Coverage coverage;
  Switched coverage_switch;
  Scenario scenario{"session", {}, {}};
  ScenarioResult result;
  std::unique_ptr<OrderChecker> checker;
};

}  // namespace qvsim::session
