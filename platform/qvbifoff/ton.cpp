// IEC 61131-3 on-delay timer over the runtime clock.
//
// IN FALSE clears Q and the elapsed time. The call at which IN is TRUE while
// the timer is idle starts the delay; Q is TRUE once the elapsed time has
// reached PT, so a PT of 0 or less gives Q TRUE with IN at once. The elapsed
// time stops at PT. If the clock is set back behind the start, the delay
// starts again from the new time rather than waiting for the clock to return.
#include <cstring>

#include "platform/qvbifoff/clock.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/runtime_functions.h"
#include "runtime/ton.h"

namespace {

// The runtime's own view of the 20 state bytes of a TON record.
struct TonState {
  uint32_t running;  // 1 while IN has been TRUE since start
  qv::Time start;    // clock value at the rising edge of IN
  qv::Time elapsed;  // ET, at most PT
};
static_assert(sizeof(TonState) == sizeof(qv::Ton::STATE));

}  // namespace

extern "C" QV_EXPORT void QV_CDECL QV_fv_TON(void* record) {
  auto* ton = static_cast<qv::Ton*>(record);
  TonState state;
  std::memcpy(&state, &ton->STATE, sizeof state);

  if (!ton->IN) {
    state = TonState{};
    ton->Q = qv::kFalse;
  } else {
    const int64_t now = qvbif::clock_now();
    if (state.running == 0 || now < qv::ticks(state.start)) {
      state.running = 1;
      state.start = qv::time_of(now);
    }
    const int64_t pt = qv::ticks(ton->PT);
    int64_t elapsed = qvbif::saturating_difference(now, qv::ticks(state.start));
    const bool done = elapsed >= pt;
    if (done) elapsed = pt > 0 ? pt : 0;
    state.elapsed = qv::time_of(elapsed);
    ton->Q = done ? qv::kTrue : qv::kFalse;
  }
  std::memcpy(&ton->STATE, &state, sizeof state);
}

extern "C" QV_EXPORT int64_t QV_CDECL qvbif_ton_elapsed(const void* record) {
  TonState state;
  std::memcpy(&state, &static_cast<const qv::Ton*>(record)->STATE, sizeof state);
  return qv::ticks(state.elapsed);
}
