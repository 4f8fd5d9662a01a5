// qvsim's runner on the real module: a day (or an hour) of simulated time at
// 100 ms, with no trace, with a CSV trace of ten signals, and with the debug
// gate open all the way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

enum Mode { kNoTrace, kCsvTrace, kGateOpen };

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
    std::string error;
    if (mode == kCsvTrace) {
      trace.open(csv, error);
      dispatcher.subscribe(&trace);
    }
    if (mode == kGateOpen) dispatcher.subscribe(&open);
    const auto r = runner.run(*s);
    if (r.failures) state.SkipWithError("the scenario failed");
    trace.close(error);
  }
  std::filesystem::remove(csv);
  state.SetLabel(mode == kNoTrace ? "no trace" : mode == kCsvTrace ? "CSV trace of ten signals" : "gate open all the way");
}
BENCHMARK(run_day)->ArgsProduct({{kNoTrace, kCsvTrace, kGateOpen}, {1, 24}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
