// The runtime clock: virtual ticks that the host sets and advances, or the
// machine's monotonic clock counted on from the value it had at the switch.
#include <chrono>
#include <cstdint>
#include <limits>

#include "platform/qvbifoff/clock.h"
#include "qv32/epdb.h"
#include "qv32/qvbifoff_host.h"

namespace {

uint32_t g_mode = QVBIF_CLOCK_VIRTUAL;
int64_t g_ticks = 0;                                   // virtual time, or real time at the switch
std::chrono::steady_clock::time_point g_switched_at{};  // when real time began

int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

int64_t real_elapsed_ticks() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - g_switched_at)
                      .count();
  // ns * 1193182 / 1e9 without overflow for any realistic uptime.
  const int64_t seconds = ns / 1'000'000'000;
  const int64_t rest = ns % 1'000'000'000;
  return saturating_add(seconds * QV_TIME_FREQ, rest * QV_TIME_FREQ / 1'000'000'000);
}

}  // namespace

namespace qvbif {
int64_t clock_now() {
  return g_mode == QVBIF_CLOCK_REAL ? saturating_add(g_ticks, real_elapsed_ticks()) : g_ticks;
}
int64_t saturating_difference(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) {
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return difference;
}
}  // namespace qvbif

extern "C" {

QV_EXPORT void QV_CDECL qvbif_clock_set_mode(uint32_t mode) {
  if (mode == g_mode || (mode != QVBIF_CLOCK_VIRTUAL && mode != QVBIF_CLOCK_REAL)) return;
  g_ticks = qvbif::clock_now();
  g_switched_at = std::chrono::steady_clock::now();
  g_mode = mode;
}

QV_EXPORT uint32_t QV_CDECL qvbif_clock_mode(void) { return g_mode; }

QV_EXPORT int64_t QV_CDECL qvbif_clock_now(void) { return qvbif::clock_now(); }

QV_EXPORT void QV_CDECL qvbif_clock_set(int64_t ticks) {
  g_ticks = ticks;
  g_switched_at = std::chrono::steady_clock::now();
}

QV_EXPORT void QV_CDECL qvbif_clock_advance(int64_t ticks) { g_ticks = saturating_add(g_ticks, ticks); }

}  // extern "C"
