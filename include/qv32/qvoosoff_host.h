// Host-facing API of the debug and error service library qvoosoff: a sink
// that receives every breakpoint and error report, and a ready recording sink
// on a buffer the host owns.
#pragma once

#include <stdint.h>

#include "qv32/abi.h"
#include "qv32/epdb.h"

QV_EXTERN_C_BEGIN

typedef struct QvoosSink {
  void* context;
  void(QV_CDECL* enter)(void* context, uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry);
  void(QV_CDECL* exit)(void* context, EpdbEntry* entry);
  void(QV_CDECL* error)(void* context, uint32_t error, uint32_t second);
} QvoosSink;

// Installs a copy of *sink (any of its functions may be null); null removes
// the sink. Without a sink breakpoint reports are ignored.
void QV_CDECL qvoos_set_sink(const QvoosSink* sink);

// A sink whose functions take the reports' own argument lists, so that the
// service passes each report straight on (one call instead of two): the
// fastest way for a host to follow every report. Installing it replaces the
// sink above, and qvoos_set_sink replaces it; null functions are ignored.
typedef void QV_CDECL QvoosDirectEnter(uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry);
typedef void QV_CDECL QvoosDirectExit(EpdbEntry* entry);
typedef void QV_CDECL QvoosDirectError(uint32_t error, uint32_t second);
void QV_CDECL qvoos_set_direct_sink(QvoosDirectEnter* enter, QvoosDirectExit* exit, QvoosDirectError* error);

// Binds one module's entry-point record to the service: from then on the
// service keeps the record's two reserved words at +0x64 and +0x68 (0 as
// the module stores them) pointing at the functions that its Enter and Exit
// reports go to, whatever sink is installed, so that a report carrying that
// record goes there without the service's own lookup. Binding another
// record, or null, sets the words of the previous one back to 0; unbind
// before the module is unloaded. Records never bound must keep both words 0.
void QV_CDECL qvoos_bind_record(EpdbEntry* entry);

// Every error report is counted, with or without a sink.
uint32_t QV_CDECL qvoos_error_count(void);
void QV_CDECL qvoos_reset_error_count(void);

QV_U32_ENUM { QVOOS_EVENT_ENTER = 1, QVOOS_EVENT_EXIT = 2, QVOOS_EVENT_ERROR = 3 };

// One recorded report. Enter: code, pointer, kind, entry. Exit: entry.
// Error: code holds the error number, kind the second value.
typedef struct QvoosEvent {
  uint32_t type;
  uint32_t code;
  void* pointer;
  uint32_t kind;
  EpdbEntry* entry;
} QvoosEvent;

// Records into events[0 .. capacity); reports past the capacity are counted
// in dropped, never silently lost. Nothing is allocated.
typedef struct QvoosRecorder {
  QvoosEvent* events;
  uint32_t capacity;
  uint32_t count;
  uint32_t dropped;
} QvoosRecorder;

void QV_CDECL qvoos_recorder_init(QvoosRecorder* recorder, QvoosEvent* buffer, uint32_t capacity);
void QV_CDECL qvoos_recorder_clear(QvoosRecorder* recorder);
QvoosSink QV_CDECL qvoos_recorder_sink(QvoosRecorder* recorder);

QV_EXTERN_C_END
