// --watch: chosen variables printed after every cycle, one row per cycle.
#pragma once

#include <cstdio>
#include <vector>

#include "events.h"
#include "loaded_module.h"

namespace qvsim {

class WatchTable : public Listener {
 public:
  WatchTable(const LoadedModule& module, std::vector<const Variable*> vars, std::FILE* out)
      : module_(module), vars_(std::move(vars)), out_(out) {}
  void on_scenario_start(const Scenario&) override;
  void on_cycle_end(const Where& w) override;

 private:
  const LoadedModule& module_;
  std::vector<const Variable*> vars_;
  std::FILE* out_;
};

}  // namespace qvsim
