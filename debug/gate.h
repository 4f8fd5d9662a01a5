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

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// On x86 each word is compared where it lies (cmp with a memory operand):
// the compiler loads a volatile word into a register first and tests it
// there, one instruction more per word. The asm is volatile and names the
// word it reads, so the test is made afresh at every point.
QV_INLINE bool gate_open(const EpdbEntry* e) {
  asm goto("cmpl $0, %0\n\tjne %l[open]" : : "m"(*static_cast<const volatile uint32_t*>(&e->dbgAll)) : "cc" : open);
  {
    const uint32_t* flag = *static_cast<const uint32_t* const volatile*>(&e->dbgFlagRef);
    if (flag == nullptr) return false;
    asm goto("cmpl $0, %0\n\tjne %l[open]" : : "m"(*static_cast<const volatile uint32_t*>(flag)) : "cc" : open);
    return false;
  }
open:
  return true;
}
#else
QV_INLINE bool gate_open(const EpdbEntry* e) {
  if (*static_cast<const volatile uint32_t*>(&e->dbgAll) != 0) return true;
  const uint32_t* flag = *static_cast<const uint32_t* const volatile*>(&e->dbgFlagRef);
  return flag != nullptr && *static_cast<const volatile uint32_t*>(flag) != 0;
}
#endif

// QV_BENCH_FLOOR compiles the instrumentation out, for the benchmarks'
// floor only: the shipped module always carries it.
#if defined(QV_BENCH_FLOOR)
QV_INLINE void enter(EpdbEntry*, Code, const void*, Kind) {}
QV_INLINE void leave(EpdbEntry*) {}
#else
QV_INLINE void enter(EpdbEntry* e, Code code, const void* pointer, Kind kind) {
  if (gate_open(e))
    QVoplck_EnterBreakpointImpl(static_cast<uint32_t>(code), const_cast<void*>(pointer),
                                static_cast<uint32_t>(kind), e);
}

QV_INLINE void leave(EpdbEntry* e) {
  if (gate_open(e)) QVoplck_ExitBreakpointImpl(e);
}
#endif

}  // namespace qv
