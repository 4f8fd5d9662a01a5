// The debug and error services the module calls, forwarded to the sink that
// the host installed. Without a sink breakpoints are ignored; every error
// report is counted either way.
#include <atomic>

#include "qv32/debug_services.h"
#include "qv32/qvoosoff_host.h"

namespace {

QvoosSink g_sink = {};
QvoosDirectEnter* g_direct_enter = nullptr;
QvoosDirectExit* g_direct_exit = nullptr;
QvoosDirectError* g_direct_error = nullptr;
std::atomic<uint32_t> g_errors{0};

}  // namespace

extern "C" {

QV_EXPORT void QV_CDECL qvoos_set_sink(const QvoosSink* sink) {
  g_sink = sink ? *sink : QvoosSink{};
  g_direct_enter = nullptr;
  g_direct_exit = nullptr;
  g_direct_error = nullptr;
}

QV_EXPORT void QV_CDECL qvoos_set_direct_sink(QvoosDirectEnter* enter, QvoosDirectExit* exit, QvoosDirectError* error) {
  g_sink = QvoosSink{};
  g_direct_enter = enter;
  g_direct_exit = exit;
  g_direct_error = error;
}

QV_EXPORT uint32_t QV_CDECL qvoos_error_count(void) { return g_errors.load(std::memory_order_relaxed); }

QV_EXPORT void QV_CDECL qvoos_reset_error_count(void) { g_errors.store(0, std::memory_order_relaxed); }

namespace {

// The sink with a context, out of line: the direct path stays a test and a
// jump, with no register saved for this one.
void QV_CDECL enter_with_context(uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry) {
  if (g_sink.enter) g_sink.enter(g_sink.context, code, pointer, kind, entry);
}

void QV_CDECL exit_with_context(EpdbEntry* entry) {
  if (g_sink.exit) g_sink.exit(g_sink.context, entry);
}

}  // namespace

// Each report is passed straight on (one indirect tail call, the arguments
// left where they are) to the direct sink, or to the path of the sink with
// a context.
QV_EXPORT void QV_CDECL QVoplck_EnterBreakpointImpl(uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry) {
  QvoosDirectEnter* const direct = g_direct_enter;
  return (direct ? direct : enter_with_context)(code, pointer, kind, entry);
}

QV_EXPORT void QV_CDECL QVoplck_ExitBreakpointImpl(EpdbEntry* entry) {
  QvoosDirectExit* const direct = g_direct_exit;
  return (direct ? direct : exit_with_context)(entry);
}

QV_EXPORT void QV_CDECL QVoos_setCEPErrorInfo(uint32_t error, uint32_t second) {
  g_errors.fetch_add(1, std::memory_order_relaxed);
  if (QvoosDirectError* direct = g_direct_error) return direct(error, second);
  if (g_sink.error) g_sink.error(g_sink.context, error, second);
}

}  // extern "C"
