// A sink that records every report into a buffer the host owns.
#include "qv32/qvoosoff_host.h"

namespace {

// Keeps the earliest reports: once count reaches capacity the buffer stays as it is. With capacity
// 2, a third report leaves count at 2 and raises dropped to 1.
void record(QvoosRecorder* r, const QvoosEvent& event) {
  if (r->count < r->capacity) {
    r->events[r->count++] = event;
  } else {
    ++r->dropped;
  }
}

void QV_CDECL on_enter(void* context, uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry) {
  record(static_cast<QvoosRecorder*>(context), {QVOOS_EVENT_ENTER, code, pointer, kind, entry});
}

void QV_CDECL on_exit(void* context, EpdbEntry* entry) {
  record(static_cast<QvoosRecorder*>(context), {QVOOS_EVENT_EXIT, 0, nullptr, 0, entry});
}

void QV_CDECL on_error(void* context, uint32_t error, uint32_t second) {
  record(static_cast<QvoosRecorder*>(context), {QVOOS_EVENT_ERROR, error, nullptr, second, nullptr});
}

}  // namespace

extern "C" {

// A null buffer forces capacity to 0, so reports only raise dropped and events is not
// dereferenced.
QV_EXPORT void QV_CDECL qvoos_recorder_init(QvoosRecorder* recorder, QvoosEvent* buffer, uint32_t capacity) {
  *recorder = {buffer, buffer ? capacity : 0, 0, 0};
}

QV_EXPORT void QV_CDECL qvoos_recorder_clear(QvoosRecorder* recorder) {
  recorder->count = 0;
  recorder->dropped = 0;
}

// The sink carries the recorder's address, not a copy, so recorder and buffer must outlive its
// use.
QV_EXPORT QvoosSink QV_CDECL qvoos_recorder_sink(QvoosRecorder* recorder) {
  return QvoosSink{recorder, on_enter, on_exit, on_error};
}

}  // extern "C"
