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
EpdbEntry* g_bound = nullptr;  // the record whose two service words this library keeps
std::atomic<uint32_t> g_errors{0};

void QV_CDECL ignore_enter(uint32_t, void*, uint32_t, EpdbEntry*) {}
void QV_CDECL ignore_exit(EpdbEntry*) {}

void QV_CDECL enter_with_context(uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry) {
  g_sink.enter(g_sink.context, code, pointer, kind, entry);
}

void QV_CDECL exit_with_context(EpdbEntry* entry) { g_sink.exit(g_sink.context, entry); }

// Where the reports go now: the direct sink, the sink with a context, or
// nowhere.
QvoosDirectEnter* enter_target() {
  return g_direct_enter ? g_direct_enter : g_sink.enter ? enter_with_context : ignore_enter;
}

QvoosDirectExit* exit_target() { return g_direct_exit ? g_direct_exit : g_sink.exit ? exit_with_context : ignore_exit; }

QvoosDirectEnter* g_enter = ignore_enter;
QvoosDirectExit* g_exit = ignore_exit;

void write_words(EpdbEntry* entry, QvoosDirectEnter* enter, QvoosDirectExit* exit) {
  entry->reserved_64[0] = reinterpret_cast<uintptr_t>(enter);
  entry->reserved_64[1] = reinterpret_cast<uintptr_t>(exit);
}

// Every change of sink reaches the reports of unbound records and the
// words of the bound one.
void targets_changed() {
  g_enter = enter_target();
  g_exit = exit_target();
  if (g_bound) write_words(g_bound, g_enter, g_exit);
}

}  // namespace

// The path of a record the service never bound (its words are 0): reached
// by a jump from the Enter and Exit entries below.
extern "C" {

QV_HIDDEN __attribute__((used)) void QV_CDECL qvoos_enter_unbound(uint32_t code, void* pointer, uint32_t kind,
                                                              EpdbEntry* entry) {
  return g_enter(code, pointer, kind, entry);
}

QV_HIDDEN __attribute__((used)) void QV_CDECL qvoos_exit_unbound(EpdbEntry* entry) { return g_exit(entry); }

}  // extern "C"

namespace {

}  // namespace

extern "C" {

QV_EXPORT void QV_CDECL qvoos_set_sink(const QvoosSink* sink) {
  g_sink = sink ? *sink : QvoosSink{};
  g_direct_enter = nullptr;
  g_direct_exit = nullptr;
  g_direct_error = nullptr;
  targets_changed();
}

QV_EXPORT void QV_CDECL qvoos_set_direct_sink(QvoosDirectEnter* enter, QvoosDirectExit* exit, QvoosDirectError* error) {
  g_sink = QvoosSink{};
  g_direct_enter = enter;
  g_direct_exit = exit;
  g_direct_error = error;
  targets_changed();
}

QV_EXPORT void QV_CDECL qvoos_bind_record(EpdbEntry* entry) {
  if (g_bound) write_words(g_bound, nullptr, nullptr);
  g_bound = entry;
  targets_changed();
}

QV_EXPORT uint32_t QV_CDECL qvoos_error_count(void) { return g_errors.load(std::memory_order_relaxed); }

QV_EXPORT void QV_CDECL qvoos_reset_error_count(void) { g_errors.store(0, std::memory_order_relaxed); }

QV_EXPORT void QV_CDECL QVoos_setCEPErrorInfo(uint32_t error, uint32_t second) {
  g_errors.fetch_add(1, std::memory_order_relaxed);
  if (QvoosDirectError* direct = g_direct_error) return direct(error, second);
  if (g_sink.error) g_sink.error(g_sink.context, error, second);
}

}  // extern "C"
