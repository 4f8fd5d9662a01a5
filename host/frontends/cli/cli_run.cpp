// qvsim run: options into one set of parts, connected through the dispatcher.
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

const char* kRunUsage =
    "usage: qvsim run [OPTIONS] FILE...\n"
    "\n"
    "Each scenario starts from a freshly initialised program at t = 0. Cycles run\n"
    "one period apart on virtual time, as fast as the machine allows.\n"
    "\n"
    "options:\n"
    "  --module PATH         the code module (default: qv32code.so beside qvsim)\n"
    "  --map PATH            the variable map (default: the module's .vars file)\n"
    "  --period DURATION     cycle period (default 100ms)\n"
    "  --real-time           pace cycles to the wall clock\n"
    "  --watch NAMES         print these variables after every cycle (comma-separated)\n"
    "  --signals NAMES       the variables for --trace, --svg and --report\n"
    "                        (comma-separated, or all)\n"
    "  --trace FILE.csv      write the signals after every cycle (- for standard\n"
    "                        output; the results then go to standard error)\n"
    "  --svg FILE.svg        draw the signals over time, one chart per scenario\n"
    "  --report FILE.html    one page to open in a browser: summary, failures and an\n"
    "                        interactive chart per scenario (of the signals, or of\n"
    "                        what each scenario writes and checks)\n"
    "  --breakpoints N[-M]   show every element of cycles N to M with its result\n"
    "  --break-at NAME|CODE  halt at the element that writes NAME (or at the call of\n"
    "                        block NAME), or that has element code CODE (number or\n"
    "                        name, e.g. \"DIV REAL\"), and show the block's record\n"
    "  --break-cycles N[-M]  --break-at only in cycles N to M\n"
    "  --clock-start TICKS   the runtime clock at t = 0 (default 0)\n"
    "  --coverage FILE.json  element coverage of all the files run: JSON in FILE.json,\n"
    "                        a summary (the outcomes never seen, by name) in FILE.txt\n"
    "  --save-state FILE     the whole state at the end of the scenario (one scenario)\n"
    "  --load-state FILE     start the scenario from a saved state instead of t = 0\n"
    "  --junit FILE.xml      JUnit XML: a test case per scenario file, for CI servers\n"
    "  -j N                  run the files in N worker processes at a time; output and\n"
    "                        JUnit and report in the files' order (not with --trace,\n"
    "                        --svg, --coverage, --record or the state options)\n"
    "  --shard K/N           run the K-th of N slices of the files (every N-th from the\n"
    "                        K-th), so that parallel CI jobs split a campaign\n"
    "  --record FILE.json    what the run was made of (files with their SHA-256,\n"
    "                        settings) and its results\n"
    "  --gate-open           open the debug gate for the whole run: every breakpoint\n"
    "                        report is made (slower; results are the same)\n"
    "\n"
    "The scenario language is in the README. Exit status: 0 all passed, 1 a\n"
    "failure (or a crashed worker, or an output that could not be written, standard\n"
    "output included), 2 bad input, 3 halted at a breakpoint, 4 a scenario checked\n"
    "nothing, 5 interrupted.\n";

struct Options {
  std::string module_path, map_path, period = "100ms", watch, signals, trace, svg, breakpoints, break_at,
      break_cycles, coverage, record, report, save_state, load_state, junit, shard, jobs = "1", clock_start = "0";
  std::vector<std::string> passthrough;  // the options as given, for -j's workers
  bool real_time = false, gate_open = false;
  std::vector<std::string> files;
};

std::string e_name(const LoadedModule& m) { return m.entry()->instanceName ? m.entry()->instanceName : "?"; }

}  // namespace

int run(int argc, char** argv) {
  Options o;
  o.module_path = default_module_path();
  note_run_arguments(argc, argv);
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qvsim: %s needs a value\n", a.c_str());
        std::exit(static_cast<int>(ExitStatus::BadInput));
      }
      into = argv[++i];
      if (a != "-j" && a != "--jobs" && a != "--junit" && a != "--report" && a != "--shard") o.passthrough.insert(o.passthrough.end(), {a, into});
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kRunUsage, stdout);
      return 0;
    }
    if (a == "--module") value(o.module_path);
    else if (a == "--map") value(o.map_path);
    else if (a == "--period") value(o.period);
    else if (a == "--watch") value(o.watch);
    else if (a == "--signals") value(o.signals);
    else if (a == "--trace") value(o.trace);
    else if (a == "--svg") value(o.svg);
    else if (a == "--report") value(o.report);
    else if (a == "--breakpoints") value(o.breakpoints);
    else if (a == "--break-at") value(o.break_at);
    else if (a == "--break-cycles") value(o.break_cycles);
    else if (a == "--coverage") value(o.coverage);
    else if (a == "--clock-start") value(o.clock_start);
    else if (a == "--record") value(o.record);
    else if (a == "--junit") value(o.junit);
    else if (a == "--shard") value(o.shard);
    else if (a == "-j" || a == "--jobs") value(o.jobs);
    else if (a == "--save-state") value(o.save_state);
    else if (a == "--load-state") value(o.load_state);
    else if (a == "--real-time") o.real_time = true, o.passthrough.push_back(a);
    else if (a == "--gate-open") o.gate_open = true, o.passthrough.push_back(a);
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "qvsim: unknown option %s (see qvsim run --help)\n", a.c_str());
      return static_cast<int>(ExitStatus::BadInput);
    } else o.files.push_back(a);
  }
  constexpr int kBad = static_cast<int>(ExitStatus::BadInput);
  if (o.files.empty()) {
    std::fprintf(stderr, "qvsim: no scenario file given (see qvsim run --help)\n");
    return kBad;
  }
  // A slice may be empty (more slices than files): a run of nothing that
  // says so, and writes its (empty) reports as any run does.
  if (!o.shard.empty() && !shard(o.shard, o.files)) {
    std::fprintf(stderr, "qvsim: --shard %s is not K/N with 1 <= K <= N\n", qvsim::quoted(o.shard).c_str());
    return kBad;
  }
  const bool jobs_ok = !o.jobs.empty() && o.jobs.size() <= 3 && o.jobs.find_first_not_of("0123456789") == std::string::npos &&
                       std::stoi(o.jobs) >= 1;
  if (!jobs_ok) {
    std::fprintf(stderr, "qvsim: -j '%s' is not a number of worker processes (1 to 999)\n", o.jobs.c_str());
    return kBad;
  }
  const bool parallel = std::stoi(o.jobs) > 1 && o.files.size() > 1;
  if (parallel && (!o.trace.empty() || !o.svg.empty() || !o.coverage.empty() || !o.record.empty() ||
                   !o.save_state.empty() || !o.load_state.empty())) {
    std::fprintf(stderr, "qvsim: -j runs files apart: --trace, --svg, --coverage, --record and the state options need one run\n");
    return kBad;
  }
  Loaded loaded;
  if (!load(o.module_path, o.map_path, true, loaded)) return kBad;
  const VariableMap& map = *loaded.map;
  LoadedModule& module = *loaded.module;

  bool bad = false;
  std::vector<const Variable*> watch, signals;
  bad |= !names(map, o.watch, "--watch", watch);
  bad |= !names(map, o.signals, "--signals", signals);
  if ((!o.trace.empty() || !o.svg.empty()) && signals.empty() && o.signals.empty()) {
    std::fprintf(stderr, "qvsim: --trace and --svg need --signals NAMES\n");
    bad = true;
  }
  if (!o.signals.empty() && o.trace.empty() && o.svg.empty() && o.report.empty()) {
    std::fprintf(stderr, "qvsim: --signals does nothing alone: add --trace FILE.csv, --svg FILE.svg or --report FILE.html\n");
    bad = true;
  }
  const auto period_ns = parse_duration_ns(o.period);
  if (!period_ns || *period_ns < 1'000'000) {
    std::fprintf(stderr, "qvsim: --period '%s' is not a duration of at least 1ms\n", o.period.c_str());
    bad = true;
  }
  uint64_t bp_from = 0, bp_to = 0;
  if (!o.breakpoints.empty() && !cycle_range(o.breakpoints, bp_from, bp_to)) {
    std::fprintf(stderr, "qvsim: --breakpoints '%s' is not a cycle or range of cycles (3, or 3-5)\n", o.breakpoints.c_str());
    bad = true;
  }
  BreakTarget target;
  if (!o.break_at.empty()) {
    std::string why;
    if (!resolve_break_target(map, o.break_at, target, why)) {
      std::fprintf(stderr, "qvsim: --break-at%s\n", why.c_str());
      bad = true;
    }
  }
  if (!o.break_cycles.empty()) {
    if (o.break_at.empty()) {
      std::fprintf(stderr, "qvsim: --break-cycles does nothing without --break-at\n");
      bad = true;
    } else if (!cycle_range(o.break_cycles, target.from, target.to)) {
      std::fprintf(stderr, "qvsim: --break-cycles '%s' is not a cycle or range of cycles (3, or 3-5)\n", o.break_cycles.c_str());
      bad = true;
    }
  }

  int64_t clock_start = 0;
  {
    const auto& t = o.clock_start;
    const bool digits = !t.empty() && t.size() <= 19 && t.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long long v = digits ? std::strtoull(t.c_str(), nullptr, 10) : 0;
    if (!digits || v > static_cast<unsigned long long>(INT64_MAX)) {
      std::fprintf(stderr, "qvsim: --clock-start '%s' is not a tick count from 0 to 9223372036854775807\n", t.c_str());
      bad = true;
    } else {
      clock_start = static_cast<int64_t>(v);
    }
  }

  if ((!o.save_state.empty() || !o.load_state.empty()) && o.files.size() != 1) {
    std::fprintf(stderr, "qvsim: --save-state and --load-state take one scenario file\n");
    bad = true;
  }
  const ModuleIdentity identity{module.version_text(), e_name(module), module.entry()->instanceSize, layout_checksum(map)};
  std::optional<SimState> start_state;
  if (!o.load_state.empty()) {
    std::string why;
    start_state = read_state(o.load_state, identity, map, why);
    if (!start_state) {
      std::fprintf(stderr, "qvsim: %s\n", why.c_str());
      bad = true;
    }
    // The state's period and clock hold: a different one asked for is refused.
    auto given = [&](const char* option) {
      return std::find(o.passthrough.begin(), o.passthrough.end(), option) != o.passthrough.end();
    };
    if (start_state && given("--period") && period_ns && *period_ns != start_state->period_ns) {
      std::fprintf(stderr, "qvsim: --period %s differs from the saved state's period %s, which holds\n", o.period.c_str(),
                   format_duration(start_state->period_ns).c_str());
      bad = true;
    }
    if (start_state && given("--clock-start") && clock_start != start_state->clock_start) {
      std::fprintf(stderr, "qvsim: --clock-start %s differs from the saved state's clock start %lld ticks, which holds\n",
                   o.clock_start.c_str(), static_cast<long long>(start_state->clock_start));
      bad = true;
    }
  }

  std::vector<Scenario> scenarios;
  std::vector<std::string> errors;
  // Durations are checked against the period that will be in force: with a
  // saved state, the state's (read above, before the scenario).
  ParseOptions parse{period_ns.value_or(100'000'000), clock_start, start_state ? &*start_state : nullptr};
  for (const std::string& f : o.files)
    if (auto s = parse_scenario(f, map, parse, errors)) scenarios.push_back(std::move(*s));
  for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (bad || !errors.empty()) return kBad;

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

  const EpdbEntry* e = module.entry();
  const std::string banner = o.module_path + ": program " + (e->instanceName ? e->instanceName : "?") + ", version " +
                             module.version_text() + ", " + std::to_string(kTicksPerSecond) + " ticks/s, " +
                             std::to_string(e->instanceSize) + " bytes of instance data, cycle period " +
                             format_duration(start_state ? start_state->period_ns : *period_ns);
  // Every file and option has been checked: only now do workers start.
  if (parallel)
    return run_parallel({o.passthrough, o.files, static_cast<unsigned>(std::stoi(o.jobs)), o.junit, o.report, banner});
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
