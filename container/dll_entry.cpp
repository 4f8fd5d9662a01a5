// The library's load and unload notification. The module has no start-up of
// its own: the instance data is static and zero at load, so every
// notification succeeds. On Windows it is the DLL's entry point: it lets the
// language runtime set up its per-module state (the runtime's own DLL entry,
// which then calls DllMain), and returns 1 whatever that says.
#include <cstdint>

#include "qv32/abi.h"

#if defined(_WIN32)
extern "C" int __stdcall DllMainCRTStartup(void* module, unsigned long reason, void* reserved);

extern "C" int __stdcall DllMain(void*, unsigned long, void*) { return 1; }

extern "C" int __stdcall dll_entry(void* module, unsigned long reason, void* reserved) {
  DllMainCRTStartup(module, reason, reserved);
  return 1;
}
#else
extern "C" int QV_CDECL dll_entry(void* /*module*/, uint32_t /*reason*/, void* /*reserved*/) { return 1; }
#endif
