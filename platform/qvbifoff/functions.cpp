// MAX over UINT values, TIME construction and byte copy.
#include <cstdarg>
#include <cstring>

#include "qv32/runtime_functions.h"

extern "C" {

QV_EXPORT uint32_t QV_CDECL QV_fs_MAX_UINT(uint32_t count, ...) {
  va_list args;
  va_start(args, count);
  uint32_t largest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t value = va_arg(args, uint32_t);
    if (i == 0 || value > largest) largest = value;
  }
  va_end(args);
  return largest;
}

QV_EXPORT int64_t QV_CDECL qvtQwCnvUlL2SQw(uint32_t low, uint32_t high) {
  // high is widened before the shift, since shifting a 32-bit value by 32 is undefined; low 5 and
  // high 1 give 4294967301.
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

QV_EXPORT void* QV_CDECL qv_memcpy(void* destination, const void* source, uint32_t length) {
  // memmove allows the two ranges to overlap, and length 0 touches neither pointer, so both may
  // then be null.
  if (length != 0) std::memmove(destination, source, length);
  return destination;
}

}  // extern "C"
