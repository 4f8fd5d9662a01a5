// The initial-value table of the instance data, built at compile time from
// the declared initial values of each block type and program variable.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr uint32_t kInitTableSize = 510;

struct InitTable {
  uint8_t bytes[kInitTableSize];
};

}  // namespace qv

extern "C" const qv::InitTable QV_PI_AnalogtRED_w__Init;
extern "C" const void* const QV_vg_CCEDTable[1];
