// The exports that describe the module: its entry-point and task records,
// its version and its time base.
#include "container/module_records.h"
#include "qv32/exports.h"

extern "C" {

uint32_t occ_queryEPAnz(void) { return 1; }

EpdbEntry* occ_queryEP(uint32_t index) { return index == 0 ? &QV_vg_EPDBTable[0] : nullptr; }

uint32_t occ_queryTASKAnz(void) { return 0; }

void* occ_queryTASK(uint32_t /*index*/) { return nullptr; }

CfwVersion occ_queryCFWVersion(void) { return cfgVersion; }

uint32_t occ_queryTimeFreq(void) { return QV_TIME_FREQ; }

}  // extern "C"
