// The twelve exports of the module, declared through their shared function
// types. The module defines them; a host resolves them by name.
#pragma once

#include "qv32/epdb.h"

QV_EXTERN_C_BEGIN
QV_EXPORT occ_queryEPAnz_fn occ_queryEPAnz;
QV_EXPORT occ_queryEP_fn occ_queryEP;
QV_EXPORT occ_queryTASKAnz_fn occ_queryTASKAnz;
QV_EXPORT occ_queryTASK_fn occ_queryTASK;
QV_EXPORT occ_getDataPointer_fn occ_getDataPointer;
QV_EXPORT occ_getData_fn occ_getData;
QV_EXPORT occ_setData_fn occ_setData;
QV_EXPORT occ_getDataAddressOffset_fn occ_getDataAddressOffset;
QV_EXPORT occ_mapDataAddress_fn occ_mapDataAddress;
QV_EXPORT occ_queryCFWVersion_fn occ_queryCFWVersion;
QV_EXPORT occ_queryTimeFreq_fn occ_queryTimeFreq;
QV_EXPORT QV_fr_CallInitFunc_fn QV_fr_CallInitFunc;
QV_EXTERN_C_END
