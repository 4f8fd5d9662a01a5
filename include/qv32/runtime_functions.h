// The five operations of the runtime function library QVBIFOFF that the
// module imports by name. A host that supplies its own QVBIFOFF.so builds it
// against these declarations.
#pragma once

#include <stdint.h>

#include "qv32/abi.h"

QV_EXTERN_C_BEGIN

// Applies an initial-value table to the instance data. The module ignores the
// result; 0 means the table was applied, anything else that nothing was written.
uint32_t QV_CDECL QV_fr_init(const void* table, void* instanceData, uint32_t flag);

// One evaluation of the on-delay timer whose 36-byte record starts at ton:
// IN at +0x00, PT (TIME, two halves) at +0x04, Q at +0x0C, state from +0x10.
void QV_CDECL QV_fv_TON(void* ton);

// The largest of count UINT values, each passed widened to 32 bits; 0 for count 0.
uint32_t QV_CDECL QV_fs_MAX_UINT(uint32_t count, ...);

// The TIME low + high * 2^32, returned by value in EDX:EAX.
int64_t QV_CDECL qvtQwCnvUlL2SQw(uint32_t low, uint32_t high);

// Copies length bytes.
void* QV_CDECL qv_memcpy(void* destination, const void* source, uint32_t length);

QV_EXTERN_C_END
