// The three operations of the debug and error service library qvoosoff that
// the module imports by name.
#pragma once

#include <stdint.h>

#include "qv32/abi.h"
#include "qv32/epdb.h"

QV_EXTERN_C_BEGIN

// Breakpoint report before an element (kind 1 on reaching it, kind 6 just
// before it executes) and on entry to a program or block function (kind 6).
void QV_CDECL QVoplck_EnterBreakpointImpl(uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry);

// Breakpoint report after an element and at the end of a function.
void QV_CDECL QVoplck_ExitBreakpointImpl(EpdbEntry* entry);

// Run-time error report: 140 with 0 for a REAL division by zero.
void QV_CDECL QVoos_setCEPErrorInfo(uint32_t error, uint32_t second);

QV_EXTERN_C_END

QV_U32_ENUM { QV_KIND_REACH = 1, QV_KIND_EXECUTE = 6 };
QV_U32_ENUM { QV_ERROR_DIV_BY_ZERO = 140 };
