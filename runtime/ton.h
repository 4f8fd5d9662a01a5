// The on-delay timer record, 36 bytes inside the record of the block that
// owns it. The block writes IN and PT before every call of QV_fv_TON and reads
// Q after it; the 20 state bytes belong to the runtime library alone.
#pragma once

#include "runtime/record.h"

namespace qv {

#define QV_TON_FIELDS(X, S)   \
  X(S, 0x00, Bool, IN)        \
  X(S, 0x04, Time, PT)        \
  X(S, 0x0C, Bool, Q)         \
  X(S, 0x0D, Pad<3>, pad_0D)  \
  X(S, 0x10, Pad<20>, STATE)
QV_RECORD(Ton, 36, QV_TON_FIELDS)

}  // namespace qv
