#include "serial_run.h"

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <memory>

#include "break_at.h"
#include "breakpoint_view.h"
#include "console_report.h"
#include "dispatcher.h"
#include "exit_status.h"
#include "open_gate.h"
#include "runner.h"
#include "standard_output.h"
#include "watch_table.h"

namespace qvsim::cli {

namespace {

volatile std::sig_atomic_t g_interrupt = 0;
extern "C" void on_interrupt(int) { g_interrupt = 1; }

// The scenarios in order until the last or an interrupt: the run's status.
ExitStatus run_scenarios(Runner& runner, const std::vector<Scenario>& scenarios) {
  ExitStatus status = ExitStatus::Passed;
  size_t ran = 0;
  for (const Scenario& s : scenarios) {
    if (g_interrupt) break;
    status = combine(status, exit_status(runner.run(s).outcome));
    ++ran;
  }
  // Interrupted before a scenario began is interrupted all the same.
  if (ran < scenarios.size()) status = combine(status, ExitStatus::Interrupted);
  return status;
}

}  // namespace

int run_serially(const RunParts& run, const std::vector<Scenario>& scenarios, RunFiles& files, const std::string& banner) {
  const RunOptions& o = run.options;
  const RunSettings& s = run.settings;
  std::FILE* out = o.trace == "-" ? stderr : stdout;
  // A closed standard output loses what is printed, never the files.
  ignore_broken_pipes();
  PrintedOutput printed(out);
  std::fprintf(out, "%s\n", banner.c_str());
  if (!o.shard.empty() && o.files.empty()) std::fprintf(out, "shard %s: no files in this slice\n", o.shard.c_str());

  Dispatcher dispatcher(run.module);
  // An interrupt ends the running scenario after its cycle; the results so
  // far, the trace and the chart are still written.
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
  RunnerOptions ro{*s.period_ns, s.clock_start, o.real_time, &g_interrupt, s.start_state ? &*s.start_state : nullptr};
  Runner runner(run.module, run.map, dispatcher, ro);
  ConsoleReport console(out);
  std::unique_ptr<BreakAt> break_at;
  std::unique_ptr<BreakpointView> view;
  std::unique_ptr<WatchTable> watch_table;
  OpenGate open_gate;
  if (o.gate_open) dispatcher.subscribe(&open_gate);
  subscribe_run_files(run, files, dispatcher);
  if (!o.break_at.empty()) break_at = std::make_unique<BreakAt>(run.module, run.map, runner, s.target, out);
  if (s.bp_from) view = std::make_unique<BreakpointView>(run.module, run.map, s.bp_from, s.bp_to, out);
  if (!s.watch.empty()) watch_table = std::make_unique<WatchTable>(run.module, s.watch, out);
  for (Listener* l : std::initializer_list<Listener*>{view.get(), break_at.get(), watch_table.get(), files.trace.get(),
                                                      files.svg.get(), files.report.get(), &console, &printed})
    if (l) dispatcher.subscribe(l);

  ExitStatus status = run_scenarios(runner, scenarios);
  if (!write_run_files(run, files, runner, g_interrupt, out)) status = combine(status, ExitStatus::Failed);
  console.print_summary();
  if (printed.lost()) {
    std::fprintf(stderr, "qvsim: %s\n", printed.message().c_str());
    status = combine(status, ExitStatus::Failed);
  }
  return static_cast<int>(status);
}

}  // namespace qvsim::cli
