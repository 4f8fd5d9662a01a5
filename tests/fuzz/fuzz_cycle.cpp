// Fuzz target: whole program cycles over arbitrary instance data. Input: the
// image (2944 bytes, zero-padded), then a byte for the gate (closed, open
// without a sink, open with a recording sink), eight bytes of clock and a
// byte for the number of cycles. No undefined behaviour, the module's
// records intact, and with a sink the reports nest as brackets.
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "module_records.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/debug_services.h"
#include "qv32/qvoosoff_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint64_t records = qvfuzz::records_checksum();
  static std::vector<QvoosEvent> events(8192);
  EpdbEntry* e = occ_queryEP(0);
  const uint32_t n = e->instanceSize;
  std::memset(e->instanceData, 0, n);
  std::memcpy(e->instanceData, data, size < n ? size : n);
  const uint8_t* tail = size > n ? data + n : nullptr;
  const size_t rest = size > n ? size - n : 0;
  const uint8_t gate = rest > 0 ? tail[0] % 3 : 0;
  int64_t clock = 0;
  if (rest >= 9) std::memcpy(&clock, tail + 1, 8);
  const int cycles = rest >= 10 ? 1 + tail[9] % 4 : 1;

  static uint32_t flag = 0;
  e->dbgFlagRef = &flag;
  e->dbgAll = gate != 0 ? 1 : 0;
  QvoosRecorder recorder{};
  qvoos_recorder_init(&recorder, events.data(), static_cast<uint32_t>(events.size()));
  const QvoosSink sink = qvoos_recorder_sink(&recorder);
  qvoos_set_sink(gate == 2 ? &sink : nullptr);
  qvbif_clock_set(clock);
  for (int i = 0; i < cycles; ++i) {
    qvoos_recorder_clear(&recorder);
    qvbif_clock_advance(119318);
    e->epFunction(e);
    if (gate == 2) {
      FUZZ_CHECK(recorder.dropped == 0, "%u reports dropped", recorder.dropped);
      int depth = 0;
      for (uint32_t k = 0; k < recorder.count; ++k) {
        const QvoosEvent& ev = events[k];
        if (ev.type == QVOOS_EVENT_ENTER && ev.kind == QV_KIND_EXECUTE) ++depth;
        if (ev.type == QVOOS_EVENT_EXIT) --depth;
        FUZZ_CHECK(depth >= 0 && depth <= 3, "reports nest %d deep", depth);
      }
      FUZZ_CHECK(depth == 0, "a cycle ended %d deep", depth);
    }
  }
  qvoos_set_sink(nullptr);
  e->dbgAll = 0;
  FUZZ_CHECK(qvfuzz::records_checksum() == records, "a module record changed");
  return 0;
}
