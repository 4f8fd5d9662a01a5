// The module's static records as a fuzz target sees them: the entry-point
// record, the version record and its text, and the initial-value table. A
// write outside the instance data into any of them changes the checksum.
#pragma once

#include <cstring>

#include "fuzz_check.h"
#include "program/init_table.h"
#include "qv32/exports.h"

namespace qvfuzz {

inline uint64_t records_checksum() {
  const EpdbEntry* e = occ_queryEP(0);
  // The gate fields are the host's to write; every other byte is the module's.
  EpdbEntry copy = *e;
  copy.dbgAll = 0;
  copy.dbgFlagRef = nullptr;
  uint64_t h = checksum(&copy, sizeof copy);
  const CfwVersion v = occ_queryCFWVersion();
  h = checksum(&v, sizeof v, h);
  h = checksum(v.text, std::strlen(v.text) + 1, h);
  h = checksum(e->instanceName, std::strlen(e->instanceName) + 1, h);
  h = checksum(&QV_PI_AnalogtRED_w__Init, sizeof QV_PI_AnalogtRED_w__Init, h);
  h = checksum(QV_vg_CCEDTable, sizeof QV_vg_CCEDTable, h);
  return h;
}

}  // namespace qvfuzz
