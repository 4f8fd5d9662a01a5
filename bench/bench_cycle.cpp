// The module's cycle and each block alone, with the debug gate closed, and
// open with no sink, with a do-nothing sink (with a context, and direct) and
// with the recording sink, each with the record bound to the service and not. Built twice: as
// shipped, and (bench_floor) with the instrumentation compiled out.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/cycle_fixture.h"
#include "qv32/qvoosoff_host.h"

namespace {

void QV_CDECL no_enter(void*, uint32_t, void*, uint32_t, EpdbEntry*) {}
void QV_CDECL no_exit(void*, EpdbEntry*) {}
void QV_CDECL direct_enter(uint32_t, void*, uint32_t, EpdbEntry*) {}
void QV_CDECL direct_exit(EpdbEntry*) {}

enum Mode { kClosed, kOpenNoOp, kOpenRecording, kOpenDirect, kOpenNoSink };

const char* label(Mode mode) {
  switch (mode) {
    case kClosed: return "gate closed";
    case kOpenNoOp: return "gate open, do-nothing sink";
    case kOpenRecording: return "gate open, recording sink";
    case kOpenDirect: return "gate open, do-nothing direct sink";
    case kOpenNoSink: return "gate open, no sink";
  }
  return "";
}

// Mode, and whether the record is bound to the service (the path qvsim takes).
void cycle(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  const bool bound = state.range(1) != 0;
  qvbench::Program p;
  std::vector<QvoosEvent> buffer(4096);
  QvoosRecorder recorder{};
  qvoos_recorder_init(&recorder, buffer.data(), static_cast<uint32_t>(buffer.size()));
  const QvoosSink noop{nullptr, no_enter, no_exit, nullptr};
  const QvoosSink recording = qvoos_recorder_sink(&recorder);
  qvoos_set_sink(mode == kOpenNoOp ? &noop : mode == kOpenRecording ? &recording : nullptr);
  if (mode == kOpenDirect) qvoos_set_direct_sink(direct_enter, direct_exit, nullptr);
  if (!bound) qvoos_bind_record(nullptr);
  p.open_gate(mode != kClosed);
  for (auto _ : state) {
    qvoos_recorder_clear(&recorder);
    p.cycle();
    benchmark::DoNotOptimize(p.data->MED_2.VALUE);
  }
  qvoos_set_sink(nullptr);
  state.SetLabel(std::string(label(mode)) + (bound ? ", record bound" : ""));
}
BENCHMARK(cycle)
    ->Args({kClosed, 0})
    ->ArgsProduct({{kOpenNoSink, kOpenNoOp, kOpenDirect, kOpenRecording}, {0, 1}});

template <class Record>
void block(benchmark::State& state, Record qv::InstanceData::*which) {
  qvbench::Program p;
  p.cycle();  // inputs written by the program, as in a real cycle
  qvoos_set_direct_sink(direct_enter, direct_exit, nullptr);
  p.open_gate(state.range(0) != 0);
  Record& r = (*p.data).*which;
  for (auto _ : state) {
    qv::Block<Record>::function(&r, &p.entry);
    benchmark::DoNotOptimize(r.VALUE);
  }
  qvoos_set_sink(nullptr);
}
BENCHMARK_CAPTURE(block, analog, &qv::InstanceData::AI_01)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(block, pair, &qv::InstanceData::OO2_1)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(block, median, &qv::InstanceData::MED_1)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(block, redundant, &qv::InstanceData::RED_1)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
