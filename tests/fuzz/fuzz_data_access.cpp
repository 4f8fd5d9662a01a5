// Fuzz target: the data-access exports. Input: a sequence of 10-byte calls
// (kind, u32 offset, u32 length, one byte of data). Every result code is the
// one the rules give, a copy moves exactly the bytes asked for, nothing
// outside the instance data changes, and the module's records stay intact.
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "module_records.h"
#include "qv32/abi.h"
#include "qv32/qvbifoff_host.h"

namespace {

// Copies through memcpy because the calls are packed 10 bytes apart, so p is usually not aligned
// for a uint32_t. The value is read in the host's byte order.
uint32_t u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Taken once per process, on the first input, so every later input is compared with the same
  // baseline.
  static const uint64_t records = qvfuzz::records_checksum();
  EpdbEntry* e = occ_queryEP(0);
  const uint32_t n = e->instanceSize;
  auto* base = static_cast<uint8_t*>(e->instanceData);
  // A model of the instance data, copied afresh for each input because writes made by earlier
  // inputs stay in place.
  std::vector<uint8_t> shadow(base, base + n);
  constexpr uint32_t kBuffer = 4096, kGuard = 32;
  std::vector<uint8_t> buffer(kGuard + kBuffer + kGuard);

  for (size_t pos = 0; pos + 10 <= size; pos += 10) {
    const uint8_t kind = data[pos] % 7;
    const uint32_t offset = u32(data + pos + 1);
    const uint32_t length = u32(data + pos + 5);
    const uint8_t fill = data[pos + 9];
    // Refilled before each call: setData then has a source of known bytes, and a byte that getData
    // leaves alone still reads as fill.
    std::memset(buffer.data(), fill, buffer.size());
    uint8_t* mine = buffer.data() + kGuard;
    const DataAddress at{e, offset};
    // The offset is judged before the length, so offset n with length 0 is still OCC_E_NOPOINTER.
    // Comparing with n - offset avoids the wrap that offset + length could have. With n = 100 and
    // offset 90, length 10 gives 0 and length 11 gives OCC_E_RANGE.
    const uint32_t expected = offset >= n ? OCC_E_NOPOINTER : length > n - offset ? OCC_E_RANGE : 0u;
    switch (kind) {
      case 0: {  // getData into a buffer of our own
        const uint32_t r = occ_getData(&at, mine, length);
        FUZZ_CHECK(r == expected, "getData(%u, %u) gave %u, not %u", offset, length, r, expected);
        if (r == 0) FUZZ_CHECK(length == 0 || std::memcmp(mine, shadow.data() + offset, length) == 0, "getData copied other bytes");
        // After a refusal the scan starts at byte 0, since nothing may have been copied.
        for (uint32_t i = r == 0 ? length : 0; i < kBuffer + kGuard; ++i)
          FUZZ_CHECK(mine[i] == fill, "getData(%u, %u) wrote byte %u of the destination", offset, length, i);
        break;
      }
      case 1: {  // setData from a buffer of our own
        const uint32_t r = occ_setData(&at, mine, length);
        FUZZ_CHECK(r == expected, "setData(%u, %u) gave %u, not %u", offset, length, r, expected);
        if (r == 0 && length) std::memset(shadow.data() + offset, fill, length);
        break;
      }
      case 2: {
        void* p = occ_getDataPointer(&at);
        FUZZ_CHECK(p == (offset < n ? base + offset : nullptr), "getDataPointer(%u)", offset);
        break;
      }
      case 3: {  // an absolute address inside our own buffer
        const uint32_t in = offset % kBuffer;
        // Keeps in + len within kBuffer. Offset 5000 gives in = 904, which leaves 3192 bytes, so
        // length 4000 becomes 4000 % 3193 = 807.
        const uint32_t len = length % (kBuffer - in + 1);
        const DataAddress absolute{nullptr, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mine + in))};
        // The inverted fill differs from fill in every byte, so written and untouched bytes can be
        // told apart.
        std::vector<uint8_t> source(len, static_cast<uint8_t>(fill ^ 0xFF));
        FUZZ_CHECK(occ_setData(&absolute, source.data(), len) == 0, "absolute setData");
        for (uint32_t i = 0; i < len; ++i) FUZZ_CHECK(mine[in + i] == static_cast<uint8_t>(fill ^ 0xFF), "absolute setData byte %u", i);
        for (uint32_t i = 0; i < kGuard; ++i) FUZZ_CHECK(buffer[i] == fill && mine[kBuffer + i] == fill, "absolute setData wrote a guard");
        const DataAddress null{nullptr, 0};
        FUZZ_CHECK(occ_getData(&null, mine, length) == OCC_E_NOPOINTER, "address 0 resolved");
        break;
      }
      case 4: {
        const auto* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
        // Unsigned subtraction, so an address below base wraps modulo 2^32 instead of being
        // refused.
        FUZZ_CHECK(occ_getDataAddressOffset(p, e) == offset - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base)),
                   "getDataAddressOffset");
        break;
      }
      case 5: FUZZ_CHECK(occ_mapDataAddress(offset, length) == OCC_E_NOTSUPPORTED, "mapDataAddress"); break;
      case 6:
        FUZZ_CHECK((occ_queryEP(offset) == nullptr) == (offset != 0), "queryEP(%u)", offset);
        FUZZ_CHECK(occ_queryTASK(offset) == nullptr, "queryTASK(%u)", offset);
        break;
    }
    // Runs after refused calls too; only an accepted setData in case 1 may have moved the shadow.
    FUZZ_CHECK(std::memcmp(base, shadow.data(), n) == 0, "the instance data holds other bytes after call kind %u", kind);
  }
  FUZZ_CHECK(qvfuzz::records_checksum() == records, "a module record changed");
  return 0;
}
