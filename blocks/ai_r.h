// Z_FS06_AI_R, the analog input block: one raw channel scaled to an
// engineering value and supervised against its fault limits.
#pragma once

#include "debug/elements.h"
#include "runtime/record.h"

namespace qv {

// Fixes the memory layout of the analog input block's record and ties the record to its function.
// The list gives each field's offset, type and name once, and QV_RECORD takes it whole to define
// AiR. Callers fill the fields up to SUBST_VALUE, call the function, and read the results from
// VALUE on; the intermediates live in the same record. Offsets do not follow execution order:
// UNDER, computed first, sits at 0x35.
#define QV_AI_R_FIELDS(X, S)            \
  X(S, 0x00, Int, RAW)                  \
  X(S, 0x02, Bool, CH_ERR)              \
  X(S, 0x04, Int, RAW_LOW)              \
  X(S, 0x06, Int, RAW_HIGH)             \
  X(S, 0x08, Int, RAW_MIN)              \
  X(S, 0x0A, Int, RAW_MAX)              \
  X(S, 0x0C, Real, VALUE_LOW)           \
  X(S, 0x10, Real, VALUE_HIGH)          \
  X(S, 0x14, Bool, NO_SUBST)            \
  X(S, 0x15, Bool, SOURCE_OK)           \
  X(S, 0x18, Real, SUBST_VALUE)         \
  X(S, 0x1C, Bool, ENO)                 \
  X(S, 0x20, Real, VALUE)               \
  X(S, 0x24, Bool, VALID)               \
  X(S, 0x25, Byte, STATUS)              \
  X(S, 0x26, Bool, LOW_OK)              \
  X(S, 0x27, Bool, HIGH_OK)             \
  X(S, 0x28, Bool, ORDER_OK)            \
  X(S, 0x2C, Real, RAW_HIGH_R)          \
  X(S, 0x30, Byte, ST_OVER)             \
  X(S, 0x31, Byte, ST_SOURCE)           \
  X(S, 0x32, Byte, ST_UNDER)            \
  X(S, 0x33, Byte, ST_PARAM)            \
  X(S, 0x34, Byte, ST_CHERR)            \
  X(S, 0x35, Bool, UNDER)               \
  X(S, 0x38, Real, SCALED)              \
  X(S, 0x3C, Byte, STATUS_INT)          \
  X(S, 0x40, Real, PRODUCT)             \
  X(S, 0x44, Real, VALUE_SEL)           \
  X(S, 0x48, Bool, OVER)                \
  X(S, 0x4C, Real, RAW_LOW_R)           \
  X(S, 0x50, Real, RAW_R)               \
  X(S, 0x54, Bool, PARAM_ERR)           \
  X(S, 0x55, Bool, VALID_INT)           \
  X(S, 0x56, Bool, RANGE_EQ)            \
  X(S, 0x57, Bool, LIMIT_EQ)            \
  X(S, 0x58, Real, RAW_OFFS)            \
  X(S, 0x5C, Real, RAW_SPAN)            \
  X(S, 0x60, Real, VALUE_SPAN)          \
  X(S, 0x64, Real, QUOTIENT)            \
  X(S, 0x68, Bool, ORDER_ERR)           \
  X(S, 0x69, Bool, SOURCE_ERR)          \
  X(S, 0x6A, Bool, HIGH_OK_INT)         \
  X(S, 0x6B, Bool, LOW_OK_INT)          \
  X(S, 0x6C, Bool, USE_SCALED)
// The last field is one byte at 0x6C, so the data ends at 109; rounding up to the Real fields'
// 4-byte alignment gives 112.
QV_RECORD(AiR, 112, QV_AI_R_FIELDS)

}  // namespace qv

extern "C" void QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS06_ANALOGOZ_FS06_AI_R_ogN51_(qv::AiR* r, EpdbEntry* e);

// Lets generic code get from a record type to its block, as the benchmark does with
// Block<Record>::function(&r, &entry).
template <>
struct qv::Block<qv::AiR> {
  // Must stay the same code that the function passes to its Frame.
  static constexpr Code code = Code::Z_FS06_AI_R;
  static constexpr auto function = &QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS06_ANALOGOZ_FS06_AI_R_ogN51_;
};
