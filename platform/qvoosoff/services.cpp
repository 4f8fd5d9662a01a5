// The debug and error services the module calls, forwarded to the sink that
// the host installed. Without a sink breakpoints are ignored; every error
// report is counted either way.
#include <atomic>

#include "qv32/debug_services.h"
#include "qv32/qvoosoff_host.h"

namespace {

QvoosSink g_sink = {};
std::atomic<uint32_t> g_errors{0};

}  // namespace

extern "C" {

QV_EXPORT void QV_CDECL qvoos_set_sink(const QvoosSink* sink) { g_sink = sink ? *sink : QvoosSink{}; }

QV_EXPORT uint32_t QV_CDECL qvoos_error_count(void) { return g_errors.load(std::memory_order_relaxed); }

QV_EXPORT void QV_CDECL qvoos_reset_error_count(void) { g_errors.store(0, std::memory_order_relaxed); }

QV_EXPORT void QV_CDECL QVoplck_EnterBreakpointImpl(uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry) {
  if (g_sink.enter) g_sink.enter(g_sink.context, code, pointer, kind, entry);
}

QV_EXPORT void QV_CDECL QVoplck_ExitBreakpointImpl(EpdbEntry* entry) {
  if (g_sink.exit) g_sink.exit(g_sink.context, entry);
}

QV_EXPORT void QV_CDECL QVoos_setCEPErrorInfo(uint32_t error, uint32_t second) {
  g_errors.fetch_add(1, std::memory_order_relaxed);
  if (g_sink.error) g_sink.error(g_sink.context, error, second);
}

}  // extern "C"
