// qvsim's runner on the real module: a day (or an hour) of simulated time at
// 100 ms, with no trace, with a CSV trace of ten signals, and with the debug
// gate open all the way: for nothing (--gate-open), for element coverage,
// for a block or field breakpoint that never stops, and for element coverage
// with MC/DC (--coverage --mcdc).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

#include "break_at.h"
#include "coverage.h"
#include "csv_trace.h"
#include "dispatcher.h"
#include "loaded_module.h"
#include "open_gate.h"
#include "runner.h"
#include "scenario.h"

namespace {

const qvsim::VariableMap& map() {
  static const qvsim::VariableMap m = [] {
    std::string error;
    return *qvsim::VariableMap::load(QV_MAP_PATH, error);
  }();
  return m;
}

qvsim::LoadedModule& module() {
  static qvsim::LoadedModule m = [] {
    std::string error;
    return *qvsim::LoadedModule::open(QV_MODULE_PATH, map(), error);
  }();
  return m;
}

enum Mode { kNoTrace, kCsvTrace, kGateOpen, kCoverage, kFunctionBreak, kDataBreak, kMcdc };

const char* label(Mode mode) {
  switch (mode) {
    case kNoTrace: return "no trace";
    case kCsvTrace: return "CSV trace of ten signals";
    case kGateOpen: return "gate open all the way";
    case kCoverage: return "element coverage";
    case kFunctionBreak: return "a block breakpoint that never stops";
    case kDataBreak: return "a field breakpoint that never stops";
    case kMcdc: return "element coverage with MC/DC";
  }
  return "";
}

// Breakpoints that follow every report of their kind and never match: a
// block entry at an offset where no block starts, and the element that
// writes a field no element writes (a host input).
qvsim::BreakTarget never_stopping(Mode mode) {
  qvsim::BreakTarget t;
  t.block = mode == kFunctionBreak;
  t.offset = mode == kFunctionBreak ? 1u : map().find("RAW_06")->offset;
  return t;
}

void run_day(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  const std::string text = "set RAW_06 = 2234\nset RAW_02 = 2274\nset RAW_0E = 2240\nrun " +
                           std::to_string(state.range(1)) + "h\nexpect OO2_1.STATUS == 16#08\n";
  std::vector<std::string> errors;
  const auto s = qvsim::parse_scenario_text("day.qvs", &text, map(), {}, errors);
  const char* signals[] = {"OO2_1.VALUE", "OO2_1.STATUS", "OO2_1.NO_WARN", "AI_01.VALUE", "AI_02.VALUE",
                           "MED_1.VALUE", "MED_1.STATUS", "RED_1.VALUE", "RED_1.CH_STATE", "OO2_1.TON_FAULT.Q"};
  std::vector<const qvsim::Variable*> vars;
  for (const char* n : signals) vars.push_back(map().find(n));
  const std::string csv = (std::filesystem::temp_directory_path() / "qvsim_bench_trace.csv").string();
  for (auto _ : state) {
    qvsim::Dispatcher dispatcher(module());
    qvsim::Runner runner(module(), map(), dispatcher, {});
    qvsim::CsvTrace trace(module(), vars);
    qvsim::OpenGate open;
    qvsim::Coverage coverage(module(), map(), mode == kMcdc);
    qvsim::BreakAt breakpoint(module(), map(), runner, never_stopping(mode), stdout);
    std::string error;
    if (mode == kCsvTrace) {
      trace.open(csv, error);
      dispatcher.subscribe(&trace);
    }
    if (mode == kGateOpen) dispatcher.subscribe(&open);
    if (mode == kCoverage || mode == kMcdc) dispatcher.subscribe(&coverage);
    if (mode == kFunctionBreak || mode == kDataBreak) dispatcher.subscribe(&breakpoint);
    const auto r = runner.run(*s);
    if (r.failures || r.outcome == qvsim::Outcome::Halted) state.SkipWithError("the scenario failed or halted");
    trace.close(error);
  }
  std::filesystem::remove(csv);
  state.SetLabel(label(mode));
}
BENCHMARK(run_day)
    ->ArgsProduct({{kNoTrace, kCsvTrace, kGateOpen, kCoverage, kFunctionBreak, kDataBreak, kMcdc}, {1, 24}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// qvsim run -j N over eight files of HOURS simulated hours each, through the
// command line as a user runs it: the speed-up of worker processes.
void parallel_files(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "qvsim_bench_parallel";
  std::filesystem::create_directories(dir);
  std::string files;
  for (int i = 0; i < 8; ++i) {
    const auto path = dir / ("case" + std::to_string(i) + ".qvs");
    std::ofstream(path) << "set RAW_06 = " << 2000 + i << "\nrun " << state.range(1) << "h\nexpect AI_01.VALID == TRUE\n";
    files += " " + path.string();
  }
  const std::string command = std::string(QVSIM_PATH) + " run -j " + std::to_string(state.range(0)) + files + " > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("the run failed");
  std::filesystem::remove_all(dir);
  state.SetLabel("8 files, -j " + std::to_string(state.range(0)));
}
BENCHMARK(parallel_files)->ArgsProduct({{1, 2, 4}, {1, 4}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
