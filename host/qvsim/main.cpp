// qvsim: the simulator host. Loads the code module at run time, runs
// scenario files on virtual time and reports their results.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "runner.h"
#include "scenario.h"

namespace {

const char* kUsage =
    "usage: qvsim COMMAND [OPTIONS]\n"
    "\n"
    "Runs the safety application program QV_PI_Analog-RED from its code module on\n"
    "simulated time.\n"
    "\n"
    "commands:\n"
    "  run FILE...     run scenario files and report every failed expectation\n"
    "  vars [TEXT]     list the variables a scenario can name (those containing TEXT)\n"
    "\n"
    "Write 'qvsim COMMAND --help' for a command's options.\n";

// The defaults named here are set elsewhere and must be kept in step: the period starts as "100ms"
// in run(), the module path is built in main(), and the map path is derived in load().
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
    "  --signals NAMES       the variables for --trace and --svg (comma-separated)\n"
    "  --trace FILE.csv      write the signals per cycle, simulated time in seconds\n"
    "  --svg FILE.svg        draw the signals over time\n"
    "  --breakpoints N[-M]   show every element of cycles N to M with its result\n"
    "  --break-at NAME|CODE  halt at the first element that writes NAME, or that has\n"
    "                        element code CODE (number or name, e.g. \"DIV REAL\"), and\n"
    "                        show the block's record\n"
    "\n"
    "scenario language (one command per line, # starts a comment):\n"
    "  set NAME = VALUE          write a variable once\n"
    "  force NAME = VALUE        write it before every cycle until released\n"
    "  release NAME | all        stop forcing\n"
    "  run DURATION | N cycles   let time pass (DURATION: 8s, 100ms, 2m)\n"
    "  expect NAME OP VALUE [tolerance X]   OP: == != < <= > >=\n"
    "  expect NAME bits PATTERN  exact bit pattern, e.g. 0x42480000\n"
    "  wait COND within DURATION run until COND holds; fail if it does not in time\n"
    "  hold COND for DURATION    run, COND must hold after every cycle\n"
    "  init [cold|warm]          initialise again      period DURATION\n"
    "  echo TEXT                 print a line\n"
    "values: BOOL TRUE/FALSE, BYTE 16#08, INT/UINT/DINT/USINT whole numbers,\n"
    "REAL 50.125, TIME 8s. Exit status: 0 all passed, 1 a failure, 2 bad input.\n";

// Reads the link to the running binary, so the default module is found whatever the working
// directory is. When the link can't be read, the current directory is used instead.
std::string directory_of_executable() {
  char path[PATH_MAX];
  // readlink adds no terminating zero. Asking for one byte less than the buffer holds leaves room
  // to add it at index n.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  std::string s = path;
  return s.substr(0, s.rfind('/'));
}

// Empty items are dropped, so "A,,B" gives two names and an empty list gives none. Spaces are kept
// as part of a name.
std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

struct Loaded {
  std::optional<qvsim::VariableMap> map;
  std::optional<qvsim::LoadedModule> module;
};

// Fills the map first, since opening the module needs it. A failure is printed here, so callers
// only have to return their exit status; the module may then be empty although the map is set.
bool load(const std::string& module_path, std::string map_path, Loaded& out) {
  if (map_path.empty()) {
    map_path = module_path;
    const size_t dot = map_path.rfind(".so");
    // The map is looked for beside the module: "dir/qv32code.so" becomes "dir/qv32code.vars". A
    // path without ".so" just gets ".vars" added.
    map_path = (dot == std::string::npos ? map_path : map_path.substr(0, dot)) + ".vars";
  }
  std::string error;
  out.map = qvsim::VariableMap::load(map_path, error);
  if (!out.map) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return false;
  }
  out.module = qvsim::LoadedModule::open(module_path, *out.map, error);
  if (!out.module) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Opens the module as well as the map, so the listing fails with status 2 if either can't be
// loaded. The filter is a case-sensitive substring of the name, and an empty one lists everything.
int vars(int argc, char** argv, const std::string& module_path) {
  std::string filter, map_path;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf("usage: qvsim vars [--map PATH] [TEXT]\nLists name, offset, type of every variable containing TEXT.\n");
      return 0;
    }
    if (a == "--map" && i + 1 < argc) map_path = argv[++i];
    else filter = a;
  }
  Loaded loaded;
  if (!load(module_path, map_path, loaded)) return 2;
  for (const qvsim::Variable& v : loaded.map->variables())
    if (filter.empty() || v.name.find(filter) != std::string::npos)
      std::printf("%-28s 0x%03X  %s\n", v.name.c_str(), v.offset, qvsim::type_name(v.type));
  return 0;
}

// Works in two stages: options, names and scenario files are all checked first, and only then does
// the first scenario run. Bad input therefore ends with status 2 before any cycle has been run.
// The module path is taken by value because --module overwrites it.
int run(int argc, char** argv, std::string module_path) {
  std::string map_path, period = "100ms", watch, signals, breakpoints, break_at;
  qvsim::RunOptions options;
  std::vector<std::string> files;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves the loop's own index past it, so the
    // value isn't read again as a file name. A lambda can't return from run(), hence the direct
    // exit with status 2.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qvsim: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      into = argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kRunUsage, stdout);
      return 0;
    }
    // Known options must be tested before the "--" prefix, which catches what is left as unknown.
    // Anything else is a scenario file, and files run in the order given.
    if (a == "--module") value(module_path);
    else if (a == "--map") value(map_path);
    else if (a == "--period") value(period);
    else if (a == "--watch") value(watch);
    else if (a == "--signals") value(signals);
    else if (a == "--trace") value(options.trace_path);
    else if (a == "--svg") value(options.svg_path);
    else if (a == "--breakpoints") value(breakpoints);
    else if (a == "--break-at") value(break_at);
    else if (a == "--real-time") options.real_time = true;
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "qvsim: unknown option %s (see qvsim run --help)\n", a.c_str());
      return 2;
    } else files.push_back(a);
  }
  if (files.empty()) {
    std::fprintf(stderr, "qvsim: no scenario file given (see qvsim run --help)\n");
    return 2;
  }
  Loaded loaded;
  if (!load(module_path, map_path, loaded)) return 2;
  const qvsim::VariableMap& map = *loaded.map;

  // Set by each failed check below instead of returning at once, so that one run reports all bad
  // options together with the errors in the scenario files.
  bool bad = false;
  // Resolves names to variables once, before the run. The options keep pointers, not copies, in
  // the order the names were given.
  auto names = [&](const std::string& list, std::vector<const qvsim::Variable*>& into, const char* option) {
    for (const std::string& n : split(list)) {
      if (const qvsim::Variable* v = map.find(n)) into.push_back(v);
      else {
        std::fprintf(stderr, "qvsim: %s: unknown name '%s'\n", option, n.c_str());
        bad = true;
      }
    }
  };
  names(watch, options.watch, "--watch");
  names(signals, options.signals, "--signals");
  if ((!options.trace_path.empty() || !options.svg_path.empty()) && options.signals.empty()) {
    std::fprintf(stderr, "qvsim: --trace and --svg need --signals NAMES\n");
    bad = true;
  }
  const auto period_ns = qvsim::parse_duration_ns(period);
  // The limit is in nanoseconds: 1'000'000 is 1 ms. The pointer-like read is reached only when
  // parsing gave a value.
  if (!period_ns || *period_ns < 1'000'000) {
    std::fprintf(stderr, "qvsim: --period '%s' is not a duration of at least 1ms\n", period.c_str());
    bad = true;
  }
  if (!breakpoints.empty()) {
    unsigned long long from = 0, to = 0;
    char dash = 0;
    // The count of converted fields tells the forms apart: "3" gives 1 and means cycles 3 to 3,
    // "3-5" gives 3, and "3-" gives 2 and is refused. Cycle 0 and a range that runs backwards are
    // refused too.
    const int n = std::sscanf(breakpoints.c_str(), "%llu%c%llu", &from, &dash, &to);
    if (n == 1) to = from;
    if (n == 0 || n == 2 || (n == 3 && dash != '-') || from == 0 || to < from) {
      std::fprintf(stderr, "qvsim: --breakpoints '%s' is not a cycle or range of cycles (3, or 3-5)\n", breakpoints.c_str());
      bad = true;
    }
    options.breakpoints_from = from, options.breakpoints_to = to;
  }
  if (!break_at.empty()) {
    // Variables are tried first, so a word that is both a variable and an element code breaks on
    // writes to the variable.
    if (const qvsim::Variable* v = map.find(break_at)) options.break_offset = v->offset;
    else if (const auto code = map.code_by_name(break_at)) options.break_code = *code;
    else {
      std::fprintf(stderr, "qvsim: --break-at '%s' is neither a variable nor an element code\n", break_at.c_str());
      bad = true;
    }
  }

  // Every file is parsed before any is run, so an error in the last one stops the whole run
  // instead of surfacing after the others have finished.
  std::vector<qvsim::Scenario> scenarios;
  std::vector<std::string> errors;
  for (const std::string& f : files)
    if (auto s = qvsim::parse_scenario(f, map, errors)) scenarios.push_back(std::move(*s));
  for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (bad || !errors.empty()) return 2;

  const EpdbEntry* e = loaded.module->entry();
  std::printf("%s: program %s, version %s, %u ticks/s, %u bytes of instance data, cycle period %s\n",
              module_path.c_str(), e->instanceName ? e->instanceName : "?", loaded.module->version_text().c_str(),
              static_cast<unsigned>(qvsim::kTicksPerSecond), e->instanceSize, qvsim::format_seconds(*period_ns).c_str());
  // One runner serves all scenarios and is finished once after the last of them.
  qvsim::Runner runner(*loaded.module, map, options, stdout);
  unsigned passed = 0, failed = 0;
  for (const qvsim::Scenario& s : scenarios) {
    // A scenario can change the period with its own command, so the one from the command line is
    // put back before each file.
    loaded.module->set_period_ns(*period_ns);
    const qvsim::ScenarioResult r = runner.run(s);
    (r.failures ? failed : passed) += 1;
  }
  std::string error;
  // A failure to finish gives status 2 and skips the summary, even if every scenario passed.
  if (!runner.finish(error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return 2;
  }
  std::printf("%u passed, %u failed\n", passed, failed);
  // One failed scenario is enough for status 1, however many passed.
  return failed ? 1 : 0;
}

}  // namespace

// Picks the command and hands on the arguments after it, so index 0 in run() and vars() is the
// first option. Usage goes to stdout with status 0 when asked for, but to stderr with status 2
// when no command was given.
int main(int argc, char** argv) {
  const std::string module_path = directory_of_executable() + "/qv32code.so";
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  if (command == "run") return run(argc - 2, argv + 2, module_path);
  if (command == "vars") return vars(argc - 2, argv + 2, module_path);
  std::fprintf(stderr, "qvsim: unknown command '%s'\n\n%s", command.c_str(), kUsage);
  return 2;
}
