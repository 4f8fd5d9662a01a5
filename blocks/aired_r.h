// Z_FS06_AIRED_R, the redundant analog input block: two raw channels scaled
// and supervised, channel 1 passed on while it is sound.
#pragma once

#include "debug/elements.h"
#include "runtime/record.h"

namespace qv {

// Lays out the block's instance data as one list of offset, type and name, and ties the record to
// its function and code. The list takes a macro X and hands it S unchanged with each entry, so one
// list can be expanded in different ways. Inputs come first, the outputs that the body copies out
// lie from 0x24 to 0x2F, and intermediate results follow from 0x30. The body rewrites each
// intermediate before reading it, so no result depends on an earlier call.
#define QV_AIRED_R_FIELDS(X, S)         \
  X(S, 0x00, Int, RAW_1)                \
  X(S, 0x02, Bool, CH_ERR_1)            \
  X(S, 0x04, Int, RAW_2)                \
  X(S, 0x06, Bool, CH_ERR_2)            \
  X(S, 0x08, Int, RAW_LOW)              \
  X(S, 0x0A, Int, RAW_HIGH)             \
  X(S, 0x0C, Int, RAW_MIN)              \
  X(S, 0x0E, Int, RAW_MAX)              \
  X(S, 0x10, Real, VALUE_LOW)           \
  X(S, 0x14, Real, VALUE_HIGH)          \
  X(S, 0x18, Bool, SOURCE_OK)           \
  X(S, 0x1C, Real, SUBST_VALUE)         \
  X(S, 0x20, Bool, ENO)                 \
  X(S, 0x24, Real, VALUE)               \
  X(S, 0x28, Bool, ONE_CH_ERR_FREE)     \
  X(S, 0x29, Byte, STATUS)              \
  X(S, 0x2A, Int, CH_STATE)             \
  X(S, 0x2C, Bool, VALID)               \
  X(S, 0x2D, Bool, ONE_CH_OK)           \
  X(S, 0x2E, Bool, LOW_OK)              \
  X(S, 0x2F, Bool, HIGH_OK)             \
  X(S, 0x30, Bool, VALID_INT)           \
  X(S, 0x31, Bool, USE_SCALED)          \
  X(S, 0x32, Bool, FAULT_BOTH)          \
  X(S, 0x34, Real, QUOTIENT_2)          \
  X(S, 0x38, Bool, UNDER_2)             \
  X(S, 0x39, Byte, STATUS_INT)          \
  X(S, 0x3A, Bool, CH_ERR_ANY)          \
  X(S, 0x3B, Bool, OVER_ANY)            \
  X(S, 0x3C, Bool, UNDER_ANY)           \
  X(S, 0x3D, Bool, FAULT_1)             \
  X(S, 0x3E, Bool, PARAM_ERR)           \
  X(S, 0x3F, Byte, ST_OVER)             \
  X(S, 0x40, Byte, ST_SOURCE)           \
  X(S, 0x41, Byte, ST_UNDER)            \
  X(S, 0x42, Byte, ST_PARAM)            \
  X(S, 0x44, Real, VALUE_SEL)           \
  X(S, 0x48, Byte, ST_CHERR)            \
  X(S, 0x4C, Real, SCALED)              \
  X(S, 0x50, Int, STATE_12)             \
  X(S, 0x52, Bool, RANGE_EQ)            \
  X(S, 0x53, Bool, LIMIT_EQ)            \
  X(S, 0x54, Int, STATE_1)              \
  X(S, 0x56, Int, CH_STATE_INT)         \
  X(S, 0x58, Real, SCALED_1)            \
  X(S, 0x5C, Bool, FAULT_2)             \
  X(S, 0x60, Real, PRODUCT_1)           \
  X(S, 0x64, Real, VALUE_SPAN_1)        \
  X(S, 0x68, Real, PRODUCT_2)           \
  X(S, 0x6C, Bool, OVER_1)              \
  X(S, 0x6D, Bool, OVER_2)              \
  X(S, 0x70, Real, QUOTIENT_1)          \
  X(S, 0x74, Bool, ONE_CH_OK_INT)       \
  X(S, 0x78, Real, SCALED_2)            \
  X(S, 0x7C, Real, RAW_SPAN_1)          \
  X(S, 0x80, Real, RAW_SPAN_2)          \
  X(S, 0x84, Real, RAW_OFFS_1)          \
  X(S, 0x88, Real, RAW_OFFS_2)          \
  X(S, 0x8C, Real, VALUE_SPAN_2)        \
  X(S, 0x90, Bool, ORDER_OK)            \
  X(S, 0x91, Bool, UNDER_1)             \
  X(S, 0x92, Bool, CH_ERR_BOTH)         \
  X(S, 0x94, Real, RAW_1_R)             \
  X(S, 0x98, Real, RAW_HIGH_R)          \
  X(S, 0x9C, Real, RAW_LOW_R)           \
  X(S, 0xA0, Real, RAW_2_R)
// 164 is the end of the last field: RAW_2_R starts at 0xA0, which is 160, and takes 4 bytes.
// Offsets skip bytes where alignment asks for it, as between SOURCE_OK at 0x18 and SUBST_VALUE at
// 0x1C. Code that addresses a field by its offset would reach other data if an entry moved.
QV_RECORD(AiredR, 164, QV_AIRED_R_FIELDS)

}  // namespace qv

// C linkage keeps this name unmangled in the object file, so renaming it here means renaming the
// definition and the Block entry too.
extern "C" void QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS06_ANALOGOZ_FS06_AIRED_R_ogN51_(qv::AiredR* r, EpdbEntry* e);

// Lets generic code get from the record type to the block's code and function at compile time. A
// specialization has to be visible before Block<AiredR> is first used.
template <>
struct qv::Block<qv::AiredR> {
  // The same code the function body hands to its Frame; the two must stay equal.
  static constexpr Code code = Code::Z_FS06_AIRED_R;
  static constexpr auto function = &QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS06_ANALOGOZ_FS06_AIRED_R_ogN51_;
};
