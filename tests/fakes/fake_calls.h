// What the replacement platform libraries saw, read by the replacement test
// through dlsym.
#pragma once

#include <cstdint>

struct FakeCalls {
  uint32_t init_calls;
  const void* init_table;
  void* init_data;
  uint32_t init_flag;
  uint32_t ton_calls;
  uint32_t max_calls;
  uint32_t time_calls;
  uint32_t memcpy_calls;
  uint32_t enter_calls;
  uint32_t exit_calls;
  uint32_t error_calls;
};

inline constexpr uint32_t kFakeMax = 4242;  // what the replacement MAX always returns
