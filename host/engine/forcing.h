// Forced values, each applied at its force point in every cycle until it is
// released: host variables before the cycle, block inputs at the block's own
// entry report, element results at the element's Exit. The breakpoint
// reports are asked for only while a force needs them.
#pragma once

#include <vector>

#include "events.h"
#include "force_points.h"
#include "loaded_module.h"
#include "values.h"

namespace qvsim {

class Forcing : public Listener {
 public:
  Forcing(LoadedModule& module, const VariableMap& map) : module_(module), map_(map) {}

  // The caller has checked that v has a force point.
  void force(const Variable& v, const Value& value);
  void release(const Variable& v);
  void release_all() { forces_.clear(); }
  bool is_forced(const Variable& v) const;
  // The forces in the order they were made, for a saved state.
  std::vector<std::pair<const Variable*, Value>> list() const {
    std::vector<std::pair<const Variable*, Value>> out;
    for (const Force& f : forces_) out.push_back({f.var, f.value});
    return out;
  }
  // Writes the host variables among the forces; called before every cycle.
  void apply_before_cycle();

  bool wants_reports(uint64_t) const override;
  uint32_t reports() const override { return kEntered | kExited; }  // block entries, element exits
  void on_enter(const Element& e, uint32_t kind) override;
  void on_exit(const Element& e) override;

 private:
  struct Force {
    const Variable* var;
    Value value;
    ForcePoint point;
  };
  LoadedModule& module_;
  const VariableMap& map_;
  std::vector<Force> forces_;
};

}  // namespace qvsim
