// The breakpoint reports of chosen cycles as a person reads them: every
// function and element with its code's name and result field, the value the
// element left (a timer: its Q and elapsed time), error reports in place.
#pragma once

#include <cstdio>

#include "events.h"
#include "loaded_module.h"
#include "variable_map.h"

namespace qvsim {

class BreakpointView : public Listener {
 public:
  BreakpointView(const LoadedModule& module, const VariableMap& map, uint64_t from, uint64_t to, std::FILE* out)
      : module_(module), map_(map), from_(from), to_(to), out_(out) {}

  bool wants_reports(uint64_t cycle) const override { return cycle >= from_ && cycle <= to_; }
  void on_cycle_start(const Where& w) override;
  void on_enter(const Element& e, uint32_t kind) override;
  void on_exit(const Element& e) override;
  void on_error(uint32_t error, uint32_t second, const Element* where) override;

 private:
  const LoadedModule& module_;
  const VariableMap& map_;
  uint64_t from_, to_;
  std::FILE* out_;
  bool printing_ = false;
};

}  // namespace qvsim
