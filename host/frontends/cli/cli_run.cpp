// qvsim run: the options read and checked, then one set of parts connected
// through the dispatcher.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "break_at.h"
#include "breakpoint_view.h"
#include "cli.h"
#include "cli_common.h"
#include "console_report.h"
#include "coverage.h"
#include "csv_trace.h"
#include "dispatcher.h"
#include "exit_status.h"
#include "open_gate.h"
#include "whole_file.h"
#include "html_report.h"
#include "junit_report.h"
#include "run_identity.h"
#include "run_options.h"
#include "run_record.h"
#include "runner.h"
#include "dynamic_library.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"
#include "scenario.h"
#include "standard_output.h"
#include "state.h"
#include "svg_chart.h"
#include "watch_table.h"

namespace qvsim::cli {

namespace {

volatile std::sig_atomic_t g_interrupt = 0;
extern "C" void on_interrupt(int) { g_interrupt = 1; }

}  // namespace

int run(int argc, char** argv) {
  constexpr int kBad = static_cast<int>(ExitStatus::BadInput);
  RunOptions o;
  if (const auto end = read_run_options(argc, argv, o)) return *end;
  Loaded loaded;
  if (!load(o.module_path, o.map_path, true, loaded)) return kBad;
  const VariableMap& map = *loaded.map;
  LoadedModule& module = *loaded.module;
  const EpdbEntry* e = module.entry();
  const ModuleIdentity identity{module.version_text(), e->instanceName ? e->instanceName : "?", e->instanceSize,
                                layout_checksum(map)};
  RunSettings settings;
  const bool settings_ok = read_run_settings(o, map, identity, settings);
  const auto& [watch, signals, period_ns, bp_from, bp_to, target, clock_start, start_state] = settings;

  std::vector<Scenario> scenarios;
  std::vector<std::string> errors;
  // Durations are checked against the period that will be in force: with a
  // saved state, the state's (read above, before the scenario).
  const ParseOptions parse{period_ns.value_or(100'000'000), clock_start, start_state ? &*start_state : nullptr};
  for (const std::string& f : o.files)
    if (auto s = parse_scenario(f, map, parse, errors)) scenarios.push_back(std::move(*s));
  for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
  if (!settings_ok || !errors.empty()) return kBad;

  // Outputs that could not be written are refused before anything runs.
  std::FILE* out = o.trace == "-" ? stderr : stdout;
  std::unique_ptr<CsvTrace> trace;
  std::unique_ptr<SvgChart> svg;
  std::string error;
  if (!o.trace.empty()) {
    trace = std::make_unique<CsvTrace>(module, signals);
    if (!trace->open(o.trace, error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      return kBad;
    }
  }
  const std::string coverage_text =
      o.coverage.empty() ? "" : std::filesystem::path(o.coverage).replace_extension(".txt").string();
  for (const std::string* f : std::initializer_list<const std::string*>{&o.record, &o.junit, &o.coverage, &coverage_text, &o.svg, &o.report}) {
    if (!f->empty() && !can_create(*f)) {
      std::fprintf(stderr, "qvsim: cannot write %s\n", f->c_str());
      return kBad;
    }
  }
  // A saved state is kept as it is until the new one is written.
  bool state_created = false;
  if (!o.save_state.empty() && !can_write_later(o.save_state, state_created)) {
    std::fprintf(stderr, "qvsim: cannot write the state %s\n", o.save_state.c_str());
    return kBad;
  }
  if (!o.svg.empty()) svg = std::make_unique<SvgChart>(module, signals);
  std::unique_ptr<HtmlReport> report;
  if (!o.report.empty()) report = std::make_unique<HtmlReport>(module, signals, &map, identify_run(module, o.module_path, o.map_path));

  const std::string banner = o.module_path + ": program " + (e->instanceName ? e->instanceName : "?") + ", version " +
                             module.version_text() + ", " + std::to_string(kTicksPerSecond) + " ticks/s, " +
                             std::to_string(e->instanceSize) + " bytes of instance data, cycle period " +
                             format_duration(start_state ? start_state->period_ns : *period_ns);
  // Every file and option has been checked: only now do workers start.
  if (o.parallel) return run_parallel({o.passthrough, o.files, o.job_count, o.junit, o.report, banner});
  // A closed standard output loses what is printed, never the files.
  ignore_broken_pipes();
  PrintedOutput printed(out);
  std::fprintf(out, "%s\n", banner.c_str());
  if (!o.shard.empty() && o.files.empty()) std::fprintf(out, "shard %s: no files in this slice\n", o.shard.c_str());

  Dispatcher dispatcher(module);
  // An interrupt ends the running scenario after its cycle; the results so
  // far, the trace and the chart are still written.
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
  RunnerOptions ro{*period_ns, clock_start, o.real_time, &g_interrupt, start_state ? &*start_state : nullptr};
  Runner runner(module, map, dispatcher, ro);
  ConsoleReport console(out);
  std::unique_ptr<BreakAt> break_at;
  std::unique_ptr<BreakpointView> view;
  std::unique_ptr<WatchTable> watch_table;
  OpenGate open_gate;
  if (o.gate_open) dispatcher.subscribe(&open_gate);
  std::unique_ptr<JunitReport> junit;
  if (!o.junit.empty()) {
    junit = std::make_unique<JunitReport>(identify_run(module, o.module_path, o.map_path));
    dispatcher.subscribe(junit.get());
  }
  std::unique_ptr<RunRecord> record;
  if (!o.record.empty()) {
    RunSetting setting{o.module_path, std::filesystem::path(o.module_path).replace_extension(".vars").string(),
                       module.version_text(), e->instanceName ? e->instanceName : "?", {}, *period_ns, clock_start,
                       o.gate_open || !o.coverage.empty(), o.load_state, o.break_at, o.break_cycles, o.breakpoints, o.shard};
    if (!o.map_path.empty()) setting.map_path = o.map_path;
    setting.platform_libraries = {qvloader::path_of_library_holding(reinterpret_cast<const void*>(&qvbif_clock_set)),
                                  qvloader::path_of_library_holding(reinterpret_cast<const void*>(&qvoos_set_sink))};
    record = std::make_unique<RunRecord>(setting);
    dispatcher.subscribe(record.get());
  }
  std::unique_ptr<Coverage> coverage;
  if (!o.coverage.empty()) {
    coverage = std::make_unique<Coverage>(module, map);
    dispatcher.subscribe(coverage.get());
  }
  if (!o.break_at.empty()) break_at = std::make_unique<BreakAt>(module, map, runner, target, out);
  if (bp_from) view = std::make_unique<BreakpointView>(module, map, bp_from, bp_to, out);
  if (!watch.empty()) watch_table = std::make_unique<WatchTable>(module, watch, out);
  for (Listener* l : std::initializer_list<Listener*>{view.get(), break_at.get(), watch_table.get(), trace.get(),
                                                      svg.get(), report.get(), &console, &printed})
    if (l) dispatcher.subscribe(l);

  ExitStatus status = ExitStatus::Passed;
  size_t ran = 0;
  for (const Scenario& s : scenarios) {
    if (g_interrupt) break;
    status = combine(status, exit_status(runner.run(s).outcome));
    ++ran;
  }
  // Interrupted before a scenario began is interrupted all the same.
  if (ran < scenarios.size()) status = combine(status, ExitStatus::Interrupted);
  if (trace && g_interrupt) {
    const Where& w = runner.where();
    trace->mark_incomplete("the run was interrupted at " + (w.scenario ? w.scenario->path : std::string("?")) + ":" +
                           std::to_string(w.line) + ", t = " + format_seconds(w.time_ns));
  }
  if (trace && !trace->close(error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    status = combine(status, ExitStatus::Failed);
  }
  if (svg && !svg->write(o.svg, error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    status = combine(status, ExitStatus::Failed);
  }
  if (report && !report->write(o.report, error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    status = combine(status, ExitStatus::Failed);
  }
  if (coverage) {
    const std::string summary = coverage->summary();
    if (!write_whole_file(o.coverage, coverage->json(), "coverage report", error) ||
        !write_whole_file(coverage_text, summary, "coverage summary", error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      status = combine(status, ExitStatus::Failed);
    }
    std::fprintf(out, "%s, in %s\n", summary.substr(0, summary.find('\n')).c_str(), coverage_text.c_str());
  }
  if (!o.save_state.empty() && !g_interrupt) {
    std::string why;
    const auto state = runner.capture(why);
    if (!state || !write_state(o.save_state, *state, identity, why)) {
      std::fprintf(stderr, "qvsim: cannot save the state: %s\n", why.c_str());
      status = combine(status, ExitStatus::Failed);
    }
  } else if (!o.save_state.empty() && state_created) {
    std::error_code ec;
    std::filesystem::remove(o.save_state, ec);  // made empty by the check, and never written
  }
  if (junit && !junit->write(o.junit, error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    status = combine(status, ExitStatus::Failed);
  }
  if (record && !record->write(o.record, error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    status = combine(status, ExitStatus::Failed);
  }
  console.print_summary();
  if (printed.lost()) {
    std::fprintf(stderr, "qvsim: %s\n", printed.message().c_str());
    status = combine(status, ExitStatus::Failed);
  }
  return static_cast<int>(status);
}

}  // namespace qvsim::cli
