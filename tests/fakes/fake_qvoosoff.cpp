// A replacement debug and error service library that counts its calls.
#include "qv32/debug_services.h"
#include "tests/fakes/fake_calls.h"

extern "C" {
__attribute__((visibility("default"))) FakeCalls fake_debug_calls = {};

void QVoplck_EnterBreakpointImpl(uint32_t, void*, uint32_t, EpdbEntry*) { ++fake_debug_calls.enter_calls; }
void QVoplck_ExitBreakpointImpl(EpdbEntry*) { ++fake_debug_calls.exit_calls; }
void QVoos_setCEPErrorInfo(uint32_t, uint32_t) { ++fake_debug_calls.error_calls; }
}
