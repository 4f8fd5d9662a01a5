// The host's parts over the real module, as qvsim connects them: a scenario
// written as text is read, checked and run, and what a person would see is
// captured. Every run starts from a fresh initialisation at t = 0.
#pragma once

#include <string>
#include <vector>

#include "console_report.h"
#include "dispatcher.h"
#include "module_fixture.h"
#include "runner.h"
#include "scenario.h"

namespace qvtest {

struct HostRun {
  bool parsed = false;
  std::vector<std::string> errors;  // "file:line: ..." when it did not parse
  qvsim::ScenarioResult result;
  std::string output;  // what the console report printed
  std::string errors_text() const;
};

class Host : public ModuleHost {
 protected:
  // Reads, checks and runs a scenario; extra listeners see the run too.
  HostRun run(const std::string& text, int64_t period_ns = 100'000'000,
              std::vector<qvsim::Listener*> extra = {}) const;
  // Only reads and checks it.
  HostRun parse(const std::string& text, int64_t period_ns = 100'000'000) const;
};

}  // namespace qvtest
