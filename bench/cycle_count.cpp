// Runs N cycles in one mode, for instruction counts: valgrind's callgrind
// collects inside run_cycles only (scripts/bench_instructions.sh).
//   cycle_count closed|open-noop|open-direct|open-recording N
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/cycle_fixture.h"
#include "qv32/qvoosoff_host.h"

namespace {

// Runs one chosen instrumentation mode so that an instruction profiler can count the cost of its
// cycles. main builds the program, installs the sink named by the first argument, opens or closes
// the gate and hands the second argument to run_cycles. The sinks here have empty bodies, so their
// modes measure only the reporting path.
void QV_CDECL no_enter(void*, uint32_t, void*, uint32_t, EpdbEntry*) {}
void QV_CDECL no_exit(void*, EpdbEntry*) {}
void QV_CDECL direct_enter(uint32_t, void*, uint32_t, EpdbEntry*) {}
void QV_CDECL direct_exit(EpdbEntry*) {}

}  // namespace

// Kept out of line and under an unmangled name, so that the profiler can find the function by
// name; inlined into main, its cycles would mix with the setup.
extern "C" __attribute__((noinline)) void run_cycles(qvbench::Program& p, long n) {
  for (long i = 0; i < n; ++i) p.cycle();
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cycle_count closed|open-noop|open-direct|open-recording N\n");
    return 2;
  }
  const std::string mode = argv[1];
  qvbench::Program p;
  std::vector<QvoosEvent> buffer(1 << 16);
  QvoosRecorder recorder{};
  qvoos_recorder_init(&recorder, buffer.data(), static_cast<uint32_t>(buffer.size()));
  const QvoosSink noop{nullptr, no_enter, no_exit, nullptr};
  const QvoosSink recording = qvoos_recorder_sink(&recorder);
  if (mode == "open-noop") qvoos_set_sink(&noop);
  else if (mode == "open-direct") qvoos_set_direct_sink(direct_enter, direct_exit, nullptr);
  else if (mode == "open-recording") qvoos_set_sink(&recording);
  else if (mode != "closed") return 2;
  p.open_gate(mode != "closed");
  p.cycle();  // warm: the first cycle writes every block input
  run_cycles(p, std::atol(argv[2]));
  // The recorder is not cleared after the warm cycle, so in open-recording mode the total covers N
  // + 1 cycles.
  std::printf("%s: MED_2.VALUE bits 0x%08X, %u reports recorded\n", mode.c_str(), p.data->MED_2.VALUE.bits,
              recorder.count + recorder.dropped);
  return 0;
}
