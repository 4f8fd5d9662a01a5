/*
 * Turns the command line of qvsim run into RunOptions, then into the RunSettings a run works with.
 * The first stage needs no module: it keeps values as text, cuts the files to their slice and
 * refuses options that lack the one they depend on, stopping at the first error. The second needs
 * the variable map and the module's identity, turns the text into names, cycles and times, and
 * goes on after an error so that one call can report several. Both use passthrough, the record of
 * the arguments as given: the first fills it, the second searches it.
 */
#include "run_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli_common.h"
#include "exit_status.h"
#include "run_identity.h"
#include "values.h"

namespace qvsim::cli {

namespace {

constexpr int kBad = static_cast<int>(ExitStatus::BadInput);

const char* kRunUsage =
    "usage: qvsim run [OPTIONS] FILE...\n"
    "\n"
    "Each scenario starts from a freshly initialised program at t = 0. Cycles run\n"
    "one period apart on virtual time, as fast as the machine allows.\n"
    "\n"
    "options:\n"
    "  --module PATH         the code module (default: qv32code.so beside qvsim, or\n"
    "                        in lib/qv32code of the installed layout)\n"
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
    "  --mcdc                with --coverage: MC/DC of the program's decisions (each\n"
    "                        AND or OR of BOOL fields), in the same two files\n"
    "  --cobertura FILE.xml  with --coverage: the coverage as Cobertura XML too, for CI\n"
    "                        servers, with the program's listings in listings/ beside it\n"
    "  --lcov FILE.info      with --coverage: the coverage as an LCOV tracefile too (for\n"
    "                        genhtml), with the listings in listings/ beside it\n"
    "  --save-state FILE     the whole state at the end of the scenario (one scenario)\n"
    "  --load-state FILE     start the scenario from a saved state instead of t = 0\n"
    "  --junit FILE.xml      JUnit XML: a test case per scenario file, for CI servers\n"
    "  --requirements FILE   the requirement ids the scenarios' \"# verifies:\" tags\n"
    "                        must cover (FILE.csv: id,title rows; else an id and title\n"
    "                        a line); those no check verifies are shown as untested\n"
    "  --traceability FILE.json  each requirement with the checks that verify it,\n"
    "                        their results and its verdict\n"
    "  -j N                  run the files in N worker processes at a time; output and\n"
    "                        JUnit, report and coverage in the files' order (not with\n"
    "                        --trace, --svg, --record or the state options)\n"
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

// The options into o, each as given; nullopt to go on, else the exit status.
std::optional<int> read_arguments(int argc, char** argv, RunOptions& o) {
  // argv holds the arguments alone, with no program name at its head, so the reading starts at 0.
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so that the loop does not
    // read it as an option or a file. The value is taken whatever it looks like, which lets
    // "--trace -" through. With nothing left to take, the process ends here. An option given twice
    // keeps its last value.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qvsim: %s needs a value\n", a.c_str());
        std::exit(kBad);
      }
      into = argv[++i];
      // -j's run writes these itself, from its workers' parts.
      const bool own = a == "-j" || a == "--jobs" || a == "--junit" || a == "--report" || a == "--shard" ||
                       a == "--coverage" || a == "--cobertura" || a == "--lcov" ||
                       a == "--requirements" || a == "--traceability" || a == "--traceability-part";
      // Option and value go in as two neighbouring entries. read_start_state looks here to see
      // whether --period and --clock-start were given, so those two must not join the list above.
      if (!own) o.passthrough.insert(o.passthrough.end(), {a, into});
    };
    // Acts as soon as it is met: what follows is not read, and status 0 is returned although no
    // file may have been given.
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
    else if (a == "--cobertura") value(o.cobertura);
    else if (a == "--lcov") value(o.lcov);
    else if (a == "--clock-start") value(o.clock_start);
    else if (a == "--record") value(o.record);
    else if (a == "--junit") value(o.junit);
    else if (a == "--requirements") value(o.requirements);
    else if (a == "--traceability") value(o.traceability);
    else if (a == "--traceability-part") value(o.traceability_part);
    else if (a == "--shard") value(o.shard);
    else if (a == "-j" || a == "--jobs") value(o.jobs);
    else if (a == "--save-state") value(o.save_state);
    else if (a == "--load-state") value(o.load_state);
    else if (a == "--real-time") o.real_time = true, o.passthrough.push_back(a);
    else if (a == "--gate-open") o.gate_open = true, o.passthrough.push_back(a);
    else if (a == "--mcdc") o.mcdc = true, o.passthrough.push_back(a);
    else if (a.rfind("--", 0) == 0) {
      // Reached only when no name above matched, so a new option needs its branch before this one.
      std::fprintf(stderr, "qvsim: unknown option %s (see qvsim run --help)\n", a.c_str());
      return kBad;
    } else o.files.push_back(a);
  }
  return std::nullopt;
}

// The files, the slice of them and the number of jobs; false after saying
// what is wrong.
bool check_files_and_jobs(RunOptions& o) {
  // Tested before the slice is cut, so that only a command line without files is refused, not a
  // slice that came out empty.
  if (o.files.empty()) {
    std::fprintf(stderr, "qvsim: no scenario file given (see qvsim run --help)\n");
    return false;
  }
  // A slice may be empty (more slices than files): a run of nothing that
  // says so, and writes its (empty) reports as any run does.
  if (!o.shard.empty() && !shard(o.shard, o.files)) {
    std::fprintf(stderr, "qvsim: --shard %s is not K/N with 1 <= K <= N\n", qvsim::quoted(o.shard).c_str());
    return false;
  }
  // The order of the tests protects stoi: it runs only on one to three digits, where it can
  // neither throw nor overflow. A sign is not a digit, so "-1" fails there, while "0" and "000"
  // fail the last test and "08" gives 8.
  const bool jobs_ok = !o.jobs.empty() && o.jobs.size() <= 3 && o.jobs.find_first_not_of("0123456789") == std::string::npos &&
                       std::stoi(o.jobs) >= 1;
  if (!jobs_ok) {
    std::fprintf(stderr, "qvsim: -j '%s' is not a number of worker processes (1 to 999)\n", o.jobs.c_str());
    return false;
  }
  o.job_count = static_cast<unsigned>(std::stoi(o.jobs));
  // The files are counted after the slice was cut: two files with --shard 1/2 and -j 4 leave one
  // file, which runs in this process.
  o.parallel = o.job_count > 1 && o.files.size() > 1;
  // Tests parallel rather than the job count, so -j 4 with a single file may still be used with
  // --trace or the state options.
  if (o.parallel && (!o.trace.empty() || !o.svg.empty() || !o.record.empty() || !o.save_state.empty() ||
                     !o.load_state.empty())) {
    std::fprintf(stderr, "qvsim: -j runs files apart: --trace, --svg, --record and the state options need one run\n");
    return false;
  }
  return true;
}

// --clock-start: a tick count from 0 to INT64_MAX, or nullopt.
std::optional<int64_t> tick_count(const std::string& t) {
  // The largest number of 19 digits, 9999999999999999999, still fits an unsigned 64-bit integer,
  // so strtoull cannot overflow. The comparison below then refuses what lies above INT64_MAX, from
  // 9223372036854775808 on. Leading zeros count towards the 19, and a sign or a space is refused.
  const bool digits = !t.empty() && t.size() <= 19 && t.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long long v = digits ? std::strtoull(t.c_str(), nullptr, 10) : 0;
  if (!digits || v > static_cast<unsigned long long>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(v);
}

// --load-state: the state, checked against the module, whose period and
// clock hold (a different one asked for is refused); false after saying
// what is wrong.
bool read_start_state(const RunOptions& o, const VariableMap& map, const ModuleIdentity& identity, RunSettings& s) {
  bool ok = true;
  std::string why;
  s.start_state = read_state(o.load_state, identity, map, why);
  if (!s.start_state) {
    std::fprintf(stderr, "qvsim: %s\n", why.c_str());
    ok = false;
  }
  // The option's text alone cannot tell a default from a value the user typed, and only a typed
  // one may conflict with the state. So the arguments as given are searched.
  auto given = [&](const char* option) {
    return std::find(o.passthrough.begin(), o.passthrough.end(), option) != o.passthrough.end();
  };
  const auto& state = s.start_state;
  // A state that could not be read, or a period that could not be parsed, has had its message
  // already and is not compared. A period equal to the state's is accepted: with a state saved at
  // 100ms, --period 100ms passes and --period 50ms is refused.
  if (state && given("--period") && s.period_ns && *s.period_ns != state->period_ns) {
    std::fprintf(stderr, "qvsim: --period %s differs from the saved state's period %s, which holds\n", o.period.c_str(),
                 format_duration(state->period_ns).c_str());
    ok = false;
  }
  if (state && given("--clock-start") && s.clock_start != state->clock_start) {
    std::fprintf(stderr, "qvsim: --clock-start %s differs from the saved state's clock start %lld ticks, which holds\n",
                 o.clock_start.c_str(), static_cast<long long>(state->clock_start));
    ok = false;
  }
  return ok;
}

}  // namespace

// Returns nullopt to go on, else the status to exit with. On nullopt the files are the slice to
// run, and job_count and parallel are set.
std::optional<int> read_run_options(int argc, char** argv, RunOptions& o) {
  // Set before the arguments are read, so that --module replaces it.
  o.module_path = default_module_path();
  note_run_arguments(argc, argv);
  // Tests whether there is a status, not its value: the 0 of --help ends the program as well.
  if (const auto end = read_arguments(argc, argv, o)) return end;
  if (!check_files_and_jobs(o)) return kBad;
  // An option that would have no effect is refused, so that nobody waits for an MC/DC result that
  // no file would hold.
  if (o.mcdc && o.coverage.empty()) {
    std::fprintf(stderr, "qvsim: --mcdc needs --coverage FILE.json: MC/DC is written into the coverage report\n");
    return kBad;
  }
  // The exports are of the coverage a run counts: they ask for it, never imply it.
  if ((!o.cobertura.empty() || !o.lcov.empty()) && o.coverage.empty()) {
    std::fprintf(stderr, "qvsim: --cobertura and --lcov export the coverage: add --coverage FILE.json\n");
    return kBad;
  }
  return std::nullopt;
}

// Each check adds to bad instead of returning. names stands on the right of |=, which does not
// short-circuit, so both lists are looked up even if the first is wrong. When false is returned, s
// may be partly filled and must not be used for a run.
bool read_run_settings(const RunOptions& o, const VariableMap& map, const ModuleIdentity& identity, RunSettings& s) {
  bool bad = false;
  bad |= !names(map, o.watch, "--watch", s.watch);
  bad |= !names(map, o.signals, "--signals", s.signals);
  // The option's text is tested as well as the names found: if --signals was given but gave no
  // names, the advice to add it would be wrong.
  if ((!o.trace.empty() || !o.svg.empty()) && s.signals.empty() && o.signals.empty()) {
    std::fprintf(stderr, "qvsim: --trace and --svg need --signals NAMES\n");
    bad = true;
  }
  // --report is missing from the check above but counts here: the page can do without signals, yet
  // it shows them when they are given.
  if (!o.signals.empty() && o.trace.empty() && o.svg.empty() && o.report.empty()) {
    std::fprintf(stderr, "qvsim: --signals does nothing alone: add --trace FILE.csv, --svg FILE.svg or --report FILE.html\n");
    bad = true;
  }
  s.period_ns = parse_duration_ns(o.period);
  // 1'000'000 ns is 1ms. The first test keeps an empty period from being dereferenced.
  if (!s.period_ns || *s.period_ns < 1'000'000) {
    std::fprintf(stderr, "qvsim: --period '%s' is not a duration of at least 1ms\n", o.period.c_str());
    bad = true;
  }
  if (!o.breakpoints.empty() && !cycle_range(o.breakpoints, s.bp_from, s.bp_to)) {
    std::fprintf(stderr, "qvsim: --breakpoints '%s' is not a cycle or range of cycles (3, or 3-5)\n", o.breakpoints.c_str());
    bad = true;
  }
  if (!o.break_at.empty()) {
    std::string why;
    // The message sets why directly after "--break-at", so why has to bring its own space or
    // colon.
    if (!resolve_break_target(map, o.break_at, s.target, why)) {
      std::fprintf(stderr, "qvsim: --break-at%s\n", why.c_str());
      bad = true;
    }
  }
  // Comes after the target is resolved because both write into s.target: the range is put into the
  // target already found, and a later resolve could overwrite it.
  if (!o.break_cycles.empty()) {
    if (o.break_at.empty()) {
      std::fprintf(stderr, "qvsim: --break-cycles does nothing without --break-at\n");
      bad = true;
    } else if (!cycle_range(o.break_cycles, s.target.from, s.target.to)) {
      std::fprintf(stderr, "qvsim: --break-cycles '%s' is not a cycle or range of cycles (3, or 3-5)\n", o.break_cycles.c_str());
      bad = true;
    }
  }
  // The value is stored only if it parsed; otherwise s.clock_start keeps what it held and the
  // settings are refused.
  if (const auto ticks = tick_count(o.clock_start)) s.clock_start = *ticks;
  else {
    std::fprintf(stderr, "qvsim: --clock-start '%s' is not a tick count from 0 to 9223372036854775807\n", o.clock_start.c_str());
    bad = true;
  }
  // A state belongs to one scenario. The files are counted after the slice, so two files with
  // --shard 1/2 pass.
  if ((!o.save_state.empty() || !o.load_state.empty()) && o.files.size() != 1) {
    std::fprintf(stderr, "qvsim: --save-state and --load-state take one scenario file\n");
    bad = true;
  }
  // Must stay last: it compares the state with the period and clock start parsed above. It runs
  // even if something was bad before, so that its own errors are said in the same call.
  if (!o.load_state.empty()) bad |= !read_start_state(o, map, identity, s);
  return !bad;
}

}  // namespace qvsim::cli
