// Opens qv32code.so as a host does and resolves its twelve exports by name.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dynamic_library.h"
#include "qv32/epdb.h"

namespace qvtest {

struct ModuleExports {
  occ_queryEPAnz_fn* queryEPAnz;
  occ_queryEP_fn* queryEP;
  occ_queryTASKAnz_fn* queryTASKAnz;
  occ_queryTASK_fn* queryTASK;
  occ_getDataPointer_fn* getDataPointer;
  occ_getData_fn* getData;
  occ_setData_fn* setData;
  occ_getDataAddressOffset_fn* getDataAddressOffset;
  occ_mapDataAddress_fn* mapDataAddress;
  occ_queryCFWVersion_fn* queryCFWVersion;
  occ_queryTimeFreq_fn* queryTimeFreq;
  QV_fr_CallInitFunc_fn* callInitFunc;
};

// Loads the module at path (it stays loaded) and resolves its exports;
// nullopt, with a test failure, when it cannot be loaded.
inline std::optional<qvloader::DynamicLibrary> open_module(const char* path, ModuleExports& x) {
  std::string error;
  auto handle = qvloader::DynamicLibrary::open(path, error);
  if (!handle) {
    ADD_FAILURE() << "cannot open " << path << ": " << error;
    return std::nullopt;
  }
  auto get = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(handle->symbol(name));
    EXPECT_NE(fn, nullptr) << name;
  };
  get(x.queryEPAnz, "occ_queryEPAnz");
  get(x.queryEP, "occ_queryEP");
  get(x.queryTASKAnz, "occ_queryTASKAnz");
  get(x.queryTASK, "occ_queryTASK");
  get(x.getDataPointer, "occ_getDataPointer");
  get(x.getData, "occ_getData");
  get(x.setData, "occ_setData");
  get(x.getDataAddressOffset, "occ_getDataAddressOffset");
  get(x.mapDataAddress, "occ_mapDataAddress");
  get(x.queryCFWVersion, "occ_queryCFWVersion");
  get(x.queryTimeFreq, "occ_queryTimeFreq");
  get(x.callInitFunc, "QV_fr_CallInitFunc");
  return handle;
}

}  // namespace qvtest
