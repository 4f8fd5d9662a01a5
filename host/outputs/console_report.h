// The run as a person reads it on a terminal: every failed expectation as
// "file:line: ...", what wait met and when, echo lines and the run's own
// notes, one result line per scenario and the closing count.
#pragma once

#include <cstdio>

#include "events.h"

namespace qvsim {

class ConsoleReport : public Listener {
 public:
  explicit ConsoleReport(std::FILE* out) : out_(out) {}

  void on_check(const CheckEvent& e) override;
  void on_echo(const Where& w, const std::string& text) override;
  void on_note(const Where& w, const std::string& text) override;
  void on_scenario_end(const ScenarioResult& r) override;
  // "2 passed, 1 failed" and the halted, checked-nothing and interrupted counts.
  void print_summary() const;

 private:
  std::FILE* out_;
  const Scenario* current_ = nullptr;
  unsigned passed_ = 0, failed_ = 0, halted_ = 0, empty_ = 0, interrupted_ = 0;
};

const char* outcome_word(Outcome o);

}  // namespace qvsim
