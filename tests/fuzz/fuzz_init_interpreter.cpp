// Fuzz target: the runtime's initial-value interpreter. Input: two bytes
// choosing the registered area's size and the destination inside it, then
// the table. A refused table writes nothing; an accepted one writes nothing
// outside the registered area; the clock is not touched.
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/runtime_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  constexpr size_t kGuard = 64;
  const uint32_t area_size = 1 + data[0] * 2u;  // 1 to 511
  const uint32_t at = data[1] % area_size;
  std::vector<uint8_t> table(data + 2, data + size);
  if (table.size() < 4) table.resize(4, 0);
  // The host hands a table of its stated length: no longer than the input.
  uint32_t total = 0;
  std::memcpy(&total, table.data(), 4);
  if (total > table.size()) {
    total = static_cast<uint32_t>(table.size());
    std::memcpy(table.data(), &total, 4);
  }
  std::vector<uint8_t> buffer(kGuard + area_size + kGuard, 0xA5);
  const std::vector<uint8_t> before = buffer;
  uint8_t* area = buffer.data() + kGuard;
  qvbif_clock_set(12345);
  FUZZ_CHECK(qvbif_register_area(area, area_size) == QVBIF_OK, "cannot register the area");
  const uint32_t result = QV_fr_init(table.data(), area + at, 1);
  FUZZ_CHECK(result == qvbif_last_error(), "result %u, last error %u", result, qvbif_last_error());
  if (result != QVBIF_OK) {
    FUZZ_CHECK(buffer == before, "a refused table (error %u) wrote", result);
  } else {
    for (size_t i = 0; i < kGuard; ++i) {
      FUZZ_CHECK(buffer[i] == 0xA5, "a write %zu bytes before the area", kGuard - i);
      FUZZ_CHECK(buffer[kGuard + area_size + i] == 0xA5, "a write %zu bytes past the area", i);
    }
  }
  FUZZ_CHECK(qvbif_clock_now() == 12345, "the interpreter moved the clock");
  qvbif_register_area(area, 0);
  return 0;
}
