// Host-facing API of the runtime function library QVBIFOFF: its clock, the
// areas the initial-value interpreter may write, and the interpreter's last
// error. The module never calls these.
#pragma once

#include <stdint.h>

#include "qv32/abi.h"

QV_EXTERN_C_BEGIN

// The runtime clock in ticks of 1/1193182 s. Virtual by default: it stands
// still until the host sets or advances it, so runs are deterministic. In real
// time it follows the machine's monotonic clock from its value at the switch.
QV_U32_ENUM { QVBIF_CLOCK_VIRTUAL = 0, QVBIF_CLOCK_REAL = 1 };
void QV_CDECL qvbif_clock_set_mode(uint32_t mode);
uint32_t QV_CDECL qvbif_clock_mode(void);
int64_t QV_CDECL qvbif_clock_now(void);
void QV_CDECL qvbif_clock_set(int64_t ticks);
void QV_CDECL qvbif_clock_advance(int64_t ticks);  // saturates at the largest TIME

// Tells the interpreter that size bytes start at base: a table whose writes
// would run past them is refused whole. Up to QVBIF_MAX_AREAS areas; a second
// call for the same base replaces its size, size 0 forgets the area.
// Returns 0, or QVBIF_E_AREAS when the table of areas is full.
QV_U32_ENUM { QVBIF_MAX_AREAS = 8 };
uint32_t QV_CDECL qvbif_register_area(const void* base, uint32_t size);

// Result of the last QV_fr_init call; nothing was written unless it is 0.
QV_U32_ENUM {
  QVBIF_OK = 0,
  QVBIF_E_NULL = 1,       // table or data address is null
  QVBIF_E_SHORT = 2,      // total length below 4
  QVBIF_E_TAG = 3,        // a record starts with an unknown tag
  QVBIF_E_TRUNCATED = 4,  // a record runs past the total length
  QVBIF_E_OVERFLOW = 5,   // the writes run past the registered area
  QVBIF_E_AREAS = 6       // no room to register another area
};
uint32_t QV_CDECL qvbif_last_error(void);

// The elapsed time (ET) in ticks that this library's on-delay timer keeps in
// the state bytes of a TON record: 0 while IN is FALSE, at most PT.
int64_t QV_CDECL qvbif_ton_elapsed(const void* ton_record);
const char* QV_CDECL qvbif_error_text(uint32_t code);

QV_EXTERN_C_END
