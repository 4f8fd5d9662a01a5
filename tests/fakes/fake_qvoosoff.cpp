// A replacement debug and error service library that counts its calls.
#include "qv32/debug_services.h"
#include "qv32/abi.h"
#include "tests/fakes/fake_calls.h"

extern "C" {
QV_EXPORT FakeCalls fake_debug_calls = {};

QV_EXPORT void QVoplck_EnterBreakpointImpl(uint32_t, void*, uint32_t, EpdbEntry*) { ++fake_debug_calls.enter_calls; }
QV_EXPORT void QVoplck_ExitBreakpointImpl(EpdbEntry*) { ++fake_debug_calls.exit_calls; }
QV_EXPORT void QVoos_setCEPErrorInfo(uint32_t, uint32_t) { ++fake_debug_calls.error_calls; }
}
