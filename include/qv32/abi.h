// Calling convention and symbol visibility for the module, the two platform
// libraries and the host, and the few spellings that differ between C (C99
// and C11) and C++: every header in qv32/ is included as it is by both.
#pragma once

#ifdef __cplusplus
#define QV_EXTERN_C_BEGIN extern "C" {
#define QV_EXTERN_C_END }
// An enumeration of u32 constants: typed in C++, plain (int-sized) in C.
#define QV_U32_ENUM enum : uint32_t
#define QV_STATIC_ASSERT(condition, text) static_assert(condition, text)
#else
#define QV_EXTERN_C_BEGIN
#define QV_EXTERN_C_END
#define QV_U32_ENUM enum
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QV_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#else
// C99: an array of negative size when the condition fails.
#define QV_STATIC_ASSERT_JOIN2(a, b) a##b
#define QV_STATIC_ASSERT_JOIN(a, b) QV_STATIC_ASSERT_JOIN2(a, b)
#define QV_STATIC_ASSERT(condition, text) \
  typedef char QV_STATIC_ASSERT_JOIN(qv_static_assert_, __LINE__)[(condition) ? 1 : -1]
#endif
#endif

// QV_HIDDEN: a function that only its own library sees (a DLL exports only
// what it names).
#if defined(_WIN32)
#define QV_HIDDEN
#define QV_CDECL __cdecl
#if defined(QV_BUILDING_LIBRARY)
#define QV_EXPORT __declspec(dllexport)
#else
#define QV_EXPORT
#endif
#else
#define QV_HIDDEN __attribute__((visibility("hidden")))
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
