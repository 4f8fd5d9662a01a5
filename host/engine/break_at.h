// Halts a scenario at the first element, in a chosen range of cycles, that
// writes a chosen field, that has a chosen element code, or at the entry of
// a chosen block; shows the block's record as the element is about to run.
#pragma once

#include <cstdio>
#include <optional>

#include "events.h"
#include "loaded_module.h"
#include "runner.h"

namespace qvsim {

struct BreakTarget {
  std::optional<uint32_t> offset;  // an element's pointer, or a block's record
  bool block = false;              // offset is a block's own entry
  std::optional<uint32_t> code;
  uint64_t from = 1, to = UINT64_MAX;  // cycles
};

class BreakAt : public Listener {
 public:
  BreakAt(const LoadedModule& module, const VariableMap& map, Runner& runner, const BreakTarget& target, std::FILE* out)
      : module_(module), map_(map), runner_(runner), target_(target), out_(out) {}

  bool wants_reports(uint64_t cycle) const override { return !hit_ && cycle >= target_.from && cycle <= target_.to; }
  // A block stops at its own entry, a field at the element that writes it,
  // a code at either.
  uint32_t reports() const override {
    return target_.code ? kEntered | kExecuted : target_.block ? kEntered : kExecuted;
  }
  void on_scenario_start(const Scenario&) override { hit_ = false; }
  void on_cycle_start(const Where& w) override { cycle_ = w.cycle, time_ = w.time_ns; }
  void on_enter(const Element& e, uint32_t kind) override;

 private:
  void show_record(uint32_t offset);

  const LoadedModule& module_;
  const VariableMap& map_;
  Runner& runner_;
  BreakTarget target_;
  std::FILE* out_;
  bool hit_ = false;
  uint64_t cycle_ = 0;
  int64_t time_ = 0;
};

// The element a name stops at: a block (its entry), the field an element
// writes (a timer field: its timer), or an element code by number or name.
// Otherwise false, and why, as a text that follows the option's name
// (": unknown name ...", " NAME: no element writes it: ...").
bool resolve_break_target(const VariableMap& map, const std::string& name, BreakTarget& t, std::string& error);

// The name of the element or block at an offset, as reports show it.
std::string describe(const VariableMap& map, uint32_t offset);

}  // namespace qvsim
