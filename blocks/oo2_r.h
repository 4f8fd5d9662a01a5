// Z_FS01_1oo2_R, the one-out-of-two block: the mean of two channels with
// delayed discrepancy supervision.
#pragma once

#include "debug/elements.h"
#include "runtime/record.h"
#include "runtime/ton.h"

namespace qv {

// Describes the instance data of the two-channel block and connects it to the function that works
// on it. Inputs come first, outputs lie from 0x28 to 0x2E, and intermediate results and two timers
// fill the rest. TON_WARN and TON_FAULT hold the running delays, so the record has to survive from
// one call to the next.
#define QV_OO2_R_FIELDS(X, S)           \
  X(S, 0x00, Real, VALUE_1)             \
  X(S, 0x04, Bool, VALID_1)             \
  X(S, 0x08, Real, VALUE_2)             \
  X(S, 0x0C, Bool, VALID_2)             \
  X(S, 0x10, Real, DIFF_WARN)           \
  X(S, 0x14, Real, DIFF_MAX)            \
  X(S, 0x18, Time, DIFF_TIME)           \
  X(S, 0x20, Real, SUBST_VALUE)         \
  X(S, 0x24, Bool, ENO)                 \
  X(S, 0x28, Real, VALUE)               \
  X(S, 0x2C, Bool, VALID)               \
  X(S, 0x2D, Byte, STATUS)              \
  X(S, 0x2E, Bool, NO_WARN)             \
  X(S, 0x2F, Byte, ST_DIFF)             \
  X(S, 0x30, Byte, ST_PARAM)            \
  X(S, 0x31, Byte, ST_INVALID)          \
  X(S, 0x32, Bool, VALID_INT)           \
  X(S, 0x34, Ton, TON_WARN)             \
  X(S, 0x58, Bool, BOTH_VALID)          \
  X(S, 0x59, Bool, WARN_DIFF)           \
  X(S, 0x5A, Bool, FAULT_DIFF)          \
  X(S, 0x5C, Real, AVERAGE)             \
  X(S, 0x60, Bool, PARAM_ERR)           \
  X(S, 0x64, Real, VALUE_SEL)           \
  X(S, 0x68, Ton, TON_FAULT)            \
  X(S, 0x8C, Byte, STATUS_INT)          \
  X(S, 0x8D, Bool, NO_WARN_INT)         \
  X(S, 0x90, Real, DIFF)                \
  X(S, 0x94, Real, ABS_DIFF)            \
  X(S, 0x98, Real, SUM)
// SUM at 0x98 is the last field, and 152 + 4 gives 156. A field added at the end must raise this
// number with it.
QV_RECORD(Oo2R, 156, QV_OO2_R_FIELDS)

}  // namespace qv

extern "C" void QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS01_SELECTOZ_FS01_1oo2_R_ogN51_(qv::Oo2R* r, EpdbEntry* e);

template <>
struct qv::Block<qv::Oo2R> {
  // Has to equal the code given to Frame in the body.
  static constexpr Code code = Code::Z_FS01_1oo2_R;
  static constexpr auto function = &QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS01_SELECTOZ_FS01_1oo2_R_ogN51_;
};
