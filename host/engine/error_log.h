// Every error report of the module, counted by number: per scenario, and
// since the scenario last checked them; the element that reported first,
// where the breakpoint reports tell it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "events.h"
#include "variable_map.h"

namespace qvsim {

class ErrorLog : public Listener {
 public:
  explicit ErrorLog(const VariableMap& map) : map_(map) {}

  void on_scenario_start(const Scenario&) override {
    total_.clear();
    since_check_.clear();
    first_where_.clear();
  }
  void on_error(uint32_t error, uint32_t, const Element* where) override;

  const std::map<uint32_t, uint32_t>& total() const { return total_; }
  const std::map<uint32_t, uint32_t>& since_check() const { return since_check_; }
  void restore(const std::map<uint32_t, uint32_t>& total, const std::map<uint32_t, uint32_t>& since) {
    total_ = total;
    since_check_ = since;
  }
  // Reports since the last check (of one number, or of all), and starts
  // counting those afresh.
  uint32_t take_since_check(std::optional<uint32_t> number);
  // "140 x81 in MED_2.AVERAGE"
  std::string summary() const;

 private:
  const VariableMap& map_;
  std::map<uint32_t, uint32_t> total_, since_check_;
  std::map<uint32_t, std::string> first_where_;
};

}  // namespace qvsim
