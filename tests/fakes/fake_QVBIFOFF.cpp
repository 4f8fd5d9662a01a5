// A replacement runtime function library that records its calls.
#include <cstring>

#include "qv32/runtime_functions.h"
#include "qv32/abi.h"
#include "tests/fakes/fake_calls.h"

extern "C" {
// Counts calls in one exported record: the init, timer and maximum functions do no real work,
// while the time and copy functions still deliver their results.
QV_EXPORT FakeCalls fake_runtime_calls = {};

QV_EXPORT uint32_t QV_fr_init(const void* table, void* data, uint32_t flag) {
  ++fake_runtime_calls.init_calls;
  fake_runtime_calls.init_table = table;
  fake_runtime_calls.init_data = data;
  fake_runtime_calls.init_flag = flag;
  return 0;
}
QV_EXPORT void QV_fv_TON(void*) { ++fake_runtime_calls.ton_calls; }
QV_EXPORT uint32_t QV_fs_MAX_UINT(uint32_t, ...) {
  ++fake_runtime_calls.max_calls;
  return kFakeMax;
}
// Joins the two halves into one 64-bit value: low 5 and high 1 give 0x100000005.
QV_EXPORT int64_t qvtQwCnvUlL2SQw(uint32_t low, uint32_t high) {
  ++fake_runtime_calls.time_calls;
  return static_cast<int64_t>((uint64_t{high} << 32) | low);
}
QV_EXPORT void* qv_memcpy(void* d, const void* s, uint32_t n) {
  ++fake_runtime_calls.memcpy_calls;
  std::memmove(d, s, n);
  return d;
}
}
