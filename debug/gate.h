// The debug gate and the two gated breakpoint calls.
//
// The gate is open while dbgAll is not 0, or while the word that dbgFlagRef
// points to is not 0. Both are read afresh at every instrumentation point
// (volatile), so a host that opens or closes the gate from a breakpoint or
// from another thread is followed at the next point. A null dbgFlagRef (the
// record as stored, before a host fills it) counts as a closed gate instead
// of being read through.
#pragma once

#include "debug/element_codes.h"
#include "qv32/abi.h"
#include "qv32/debug_services.h"
#include "qv32/epdb.h"

namespace qv {

enum class Kind : uint32_t { Reach = QV_KIND_REACH, Execute = QV_KIND_EXECUTE };

QV_INLINE bool gate_open(const EpdbEntry* e) {
  if (*static_cast<const volatile uint32_t*>(&e->dbgAll) != 0) return true;
  const uint32_t* flag = *static_cast<const uint32_t* const volatile*>(&e->dbgFlagRef);
  return flag != nullptr && *static_cast<const volatile uint32_t*>(flag) != 0;
}

QV_INLINE void enter(EpdbEntry* e, Code code, const void* pointer, Kind kind) {
  if (gate_open(e))
    QVoplck_EnterBreakpointImpl(static_cast<uint32_t>(code), const_cast<void*>(pointer),
                                static_cast<uint32_t>(kind), e);
}

QV_INLINE void leave(EpdbEntry* e) {
  if (gate_open(e)) QVoplck_ExitBreakpointImpl(e);
}

}  // namespace qv
