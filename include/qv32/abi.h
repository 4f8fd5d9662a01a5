// Calling convention and symbol visibility for the module, the two platform
// libraries and the host. Every platform-specific spelling lives here.
#pragma once

#if defined(_WIN32)
#define QV_CDECL __cdecl
#define QV_EXPORT __declspec(dllexport)
#else
#define QV_CDECL
#define QV_EXPORT __attribute__((visibility("default")))
#endif

// Forces inlining at every optimisation level: the debug gate must stay a few
// loads and tests at its instrumentation point, never a call.
#if defined(__GNUC__)
#define QV_INLINE inline __attribute__((always_inline))
#else
#define QV_INLINE inline
#endif
