// The entry-point record, the version record and the instance data area.
// The record is writable static data because the host fills its debug-gate
// fields; the module itself never writes it.
#include "container/module_records.h"

#include "program/init_table.h"
#include "qv32/exports.h"

namespace {
// Identifies this generated code to the host; fixed when the module is generated.
constexpr uint32_t kOpaqueWord = 0x51563332;
}  // namespace

extern "C" {

alignas(8) qv::InstanceData QV_PI_AnalogtRED_w_;

const CfwVersion cfgVersion = {1, 0, "CFG FW 1.0"};

EpdbEntry QV_vg_EPDBTable[1] = {{
    .recordSize = sizeof(EpdbEntry),
    .instanceName = "QV_PI_Analog-RED",
    .opaqueWord = kOpaqueWord,
    .epFunction = &QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOTypeQV_PI_AnalogtRED_w__EP_wQhYNYN_,
    .reserved_10 = {},
    .initFunction = &QV_fr_CallInitFunc,
    .reserved_1C = {},
    .instanceData = &QV_PI_AnalogtRED_w_,
    .instanceSize = sizeof(qv::InstanceData),
    .initTableRef = QV_vg_CCEDTable,
    .reserved_34 = {},
    .dbgAll = 0,
    .dbgFlagRef = nullptr,
    .reserved_64 = {},
}};

}  // extern "C"
