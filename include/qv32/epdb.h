// The records that a host reads from the module by offset, the container
// result codes, and one function type per export shared by module and host,
// so that the host's view of an export cannot drift from the module's.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "qv32/abi.h"

QV_EXTERN_C_BEGIN

struct EpdbEntry;
typedef struct EpdbEntry EpdbEntry;

typedef void QV_CDECL QvEpFunction(EpdbEntry* entry);
typedef uint32_t QV_CDECL QvInitFunction(EpdbEntry* entry, uint32_t reason);

// Entry-point record, 108 bytes. The module never writes it; the host fills
// dbgAll and dbgFlagRef before the first cycle.
struct EpdbEntry {
  uint32_t recordSize;           // 108
  const char* instanceName;      // "QV_PI_Analog-RED"
  uint32_t opaqueWord;           // identifies the generated code to the host
  QvEpFunction* epFunction;      // one call is one program cycle
  uint32_t reserved_10[2];
  QvInitFunction* initFunction;  // QV_fr_CallInitFunc
  uint32_t reserved_1C[3];
  void* instanceData;            // the 2944-byte instance data area
  uint32_t instanceSize;         // 2944
  const void* const* initTableRef;  // one-word table holding the initial-value table's address
  uint32_t reserved_34[10];
  uint32_t dbgAll;               // debug gate: open while not 0
  const uint32_t* dbgFlagRef;    // debug gate: open while the word it points to is not 0
  uint32_t reserved_64[2];        // 0; a host's service library may keep its own words here
};

QV_STATIC_ASSERT(sizeof(void*) == 4, "the module's records hold 4-byte pointers: build for 32-bit x86");
QV_STATIC_ASSERT(offsetof(EpdbEntry, recordSize) == 0x00, "offsetof(EpdbEntry, recordSize) == 0x00");
QV_STATIC_ASSERT(offsetof(EpdbEntry, instanceName) == 0x04, "offsetof(EpdbEntry, instanceName) == 0x04");
QV_STATIC_ASSERT(offsetof(EpdbEntry, opaqueWord) == 0x08, "offsetof(EpdbEntry, opaqueWord) == 0x08");
QV_STATIC_ASSERT(offsetof(EpdbEntry, epFunction) == 0x0C, "offsetof(EpdbEntry, epFunction) == 0x0C");
QV_STATIC_ASSERT(offsetof(EpdbEntry, reserved_10) == 0x10, "offsetof(EpdbEntry, reserved_10) == 0x10");
QV_STATIC_ASSERT(offsetof(EpdbEntry, initFunction) == 0x18, "offsetof(EpdbEntry, initFunction) == 0x18");
QV_STATIC_ASSERT(offsetof(EpdbEntry, reserved_1C) == 0x1C, "offsetof(EpdbEntry, reserved_1C) == 0x1C");
QV_STATIC_ASSERT(offsetof(EpdbEntry, instanceData) == 0x28, "offsetof(EpdbEntry, instanceData) == 0x28");
QV_STATIC_ASSERT(offsetof(EpdbEntry, instanceSize) == 0x2C, "offsetof(EpdbEntry, instanceSize) == 0x2C");
QV_STATIC_ASSERT(offsetof(EpdbEntry, initTableRef) == 0x30, "offsetof(EpdbEntry, initTableRef) == 0x30");
QV_STATIC_ASSERT(offsetof(EpdbEntry, reserved_34) == 0x34, "offsetof(EpdbEntry, reserved_34) == 0x34");
QV_STATIC_ASSERT(offsetof(EpdbEntry, dbgAll) == 0x5C, "offsetof(EpdbEntry, dbgAll) == 0x5C");
QV_STATIC_ASSERT(offsetof(EpdbEntry, dbgFlagRef) == 0x60, "offsetof(EpdbEntry, dbgFlagRef) == 0x60");
QV_STATIC_ASSERT(offsetof(EpdbEntry, reserved_64) == 0x64, "offsetof(EpdbEntry, reserved_64) == 0x64");
QV_STATIC_ASSERT(sizeof(EpdbEntry) == 108, "sizeof(EpdbEntry) == 108");

// A place in the instance data: entry null means offset is an absolute address.
typedef struct DataAddress {
  EpdbEntry* entry;
  uint32_t offset;
} DataAddress;
QV_STATIC_ASSERT(offsetof(DataAddress, entry) == 0, "offsetof(DataAddress, entry) == 0");
QV_STATIC_ASSERT(offsetof(DataAddress, offset) == 4, "offsetof(DataAddress, offset) == 4");
QV_STATIC_ASSERT(sizeof(DataAddress) == 8, "sizeof(DataAddress) == 8");

// Version record, returned by value from occ_queryCFWVersion.
typedef struct CfwVersion {
  uint32_t major;
  uint32_t minor;
  const char* text;
} CfwVersion;
QV_STATIC_ASSERT(offsetof(CfwVersion, major) == 0, "offsetof(CfwVersion, major) == 0");
QV_STATIC_ASSERT(offsetof(CfwVersion, minor) == 4, "offsetof(CfwVersion, minor) == 4");
QV_STATIC_ASSERT(offsetof(CfwVersion, text) == 8, "offsetof(CfwVersion, text) == 8");
QV_STATIC_ASSERT(sizeof(CfwVersion) == 12, "sizeof(CfwVersion) == 12");

// Result codes of the container exports.
QV_U32_ENUM {
  OCC_OK = 0,
  OCC_E_NOPOINTER = 0x21,   // the address does not resolve
  OCC_E_RANGE = 0x22,       // the range runs past the end of the instance data
  OCC_E_NOTSUPPORTED = 0x42 // address mapping is not supported
};

// Reasons that QV_fr_CallInitFunc acts on; any other reason does nothing.
QV_U32_ENUM { QV_INIT_REASON_COLD = 0, QV_INIT_REASON_WARM = 1 };

// Ticks per second of TIME.
QV_U32_ENUM { QV_TIME_FREQ = 1193182 };

// One function type per export, in export-list order.
typedef uint32_t QV_CDECL occ_queryEPAnz_fn(void);
typedef EpdbEntry* QV_CDECL occ_queryEP_fn(uint32_t index);
typedef uint32_t QV_CDECL occ_queryTASKAnz_fn(void);
typedef void* QV_CDECL occ_queryTASK_fn(uint32_t index);
typedef void* QV_CDECL occ_getDataPointer_fn(const DataAddress* address);
typedef uint32_t QV_CDECL occ_getData_fn(const DataAddress* address, void* destination, uint32_t length);
typedef uint32_t QV_CDECL occ_setData_fn(const DataAddress* address, const void* source, uint32_t length);
typedef uint32_t QV_CDECL occ_getDataAddressOffset_fn(const void* pointer, const EpdbEntry* entry);
typedef uint32_t QV_CDECL occ_mapDataAddress_fn(uint32_t, uint32_t);
typedef CfwVersion QV_CDECL occ_queryCFWVersion_fn(void);
typedef uint32_t QV_CDECL occ_queryTimeFreq_fn(void);
typedef uint32_t QV_CDECL QV_fr_CallInitFunc_fn(EpdbEntry* entry, uint32_t reason);

QV_EXTERN_C_END
