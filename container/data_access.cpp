// Reading and writing the instance data by offset.
//
// An address with a record resolves to instanceData + offset while offset is
// below instanceSize; a range must end at or before instanceSize. An address
// without a record is an absolute address, used as it stands. Nothing is
// copied unless the result is 0.
#include <cstdint>

#include "qv32/exports.h"
#include "qv32/runtime_functions.h"

namespace {

uint8_t* resolve(const DataAddress* address) {
  if (address == nullptr) return nullptr;
  if (const EpdbEntry* entry = address->entry; entry != nullptr) {
    if (address->offset >= entry->instanceSize) return nullptr;
    return static_cast<uint8_t*>(entry->instanceData) + address->offset;
  }
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address->offset));
}

// Status of a copy of length bytes at address, to or from buffer.
uint32_t check(const DataAddress* address, const void* buffer, uint32_t length, uint8_t*& place) {
  place = resolve(address);
  if (place == nullptr) return OCC_E_NOPOINTER;
  // offset < instanceSize holds here, so the subtraction cannot wrap.
  if (address->entry != nullptr && length > address->entry->instanceSize - address->offset) return OCC_E_RANGE;
  // A null host buffer would be written or read through: refuse it like an
  // address that does not resolve.
  if (buffer == nullptr && length != 0) return OCC_E_NOPOINTER;
  return OCC_OK;
}

}  // namespace

extern "C" {

void* occ_getDataPointer(const DataAddress* address) { return resolve(address); }

uint32_t occ_getData(const DataAddress* address, void* destination, uint32_t length) {
  uint8_t* place = nullptr;
  const uint32_t status = check(address, destination, length, place);
  if (status == OCC_OK) qv_memcpy(destination, place, length);
  return status;
}

uint32_t occ_setData(const DataAddress* address, const void* source, uint32_t length) {
  uint8_t* place = nullptr;
  const uint32_t status = check(address, source, length, place);
  if (status == OCC_OK) qv_memcpy(place, source, length);
  return status;
}

uint32_t occ_getDataAddressOffset(const void* pointer, const EpdbEntry* entry) {
  // Without a record the pointer is taken as an absolute address, as in a
  // DataAddress without one.
  if (entry == nullptr) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer) -
                               reinterpret_cast<uintptr_t>(entry->instanceData));
}

uint32_t occ_mapDataAddress(uint32_t, uint32_t) { return OCC_E_NOTSUPPORTED; }

}  // extern "C"
