// The library's load and unload notification. The module has no start-up of
// its own: the instance data is static and zero at load, so every
// notification succeeds. On Windows the loader calls it as the DLL entry.
#include <cstdint>

#include "qv32/abi.h"

extern "C" int QV_CDECL dll_entry(void* /*module*/, uint32_t /*reason*/, void* /*reserved*/) { return 1; }

#if defined(_WIN32)
extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* reserved) {
  return dll_entry(module, static_cast<uint32_t>(reason), reserved);
}
#endif
