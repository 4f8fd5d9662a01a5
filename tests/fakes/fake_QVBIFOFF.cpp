// A replacement runtime function library that records its calls.
#include <cstring>

#include "qv32/runtime_functions.h"
#include "tests/fakes/fake_calls.h"

extern "C" {
__attribute__((visibility("default"))) FakeCalls fake_runtime_calls = {};

uint32_t QV_fr_init(const void* table, void* data, uint32_t flag) {
  ++fake_runtime_calls.init_calls;
  fake_runtime_calls.init_table = table;
  fake_runtime_calls.init_data = data;
  fake_runtime_calls.init_flag = flag;
  return 0;
}
void QV_fv_TON(void*) { ++fake_runtime_calls.ton_calls; }
uint32_t QV_fs_MAX_UINT(uint32_t, ...) {
  ++fake_runtime_calls.max_calls;
  return kFakeMax;
}
int64_t qvtQwCnvUlL2SQw(uint32_t low, uint32_t high) {
  ++fake_runtime_calls.time_calls;
  return static_cast<int64_t>((uint64_t{high} << 32) | low);
}
void* qv_memcpy(void* d, const void* s, uint32_t n) {
  ++fake_runtime_calls.memcpy_calls;
  std::memmove(d, s, n);
  return d;
}
}
