// Z_FS02_MEDIAN_R, the median block: the median of three channels, or the
// mean of two, with pairwise deviation timers and exclusion of a deviating
// channel.
#pragma once

#include "debug/elements.h"
#include "runtime/record.h"
#include "runtime/ton.h"

namespace qv {

// Defines the median block's record, in which inputs, outputs, intermediate results and six timers
// share one block of instance data, and binds that record to its function and code. Inputs run up
// to SUBST_VALUE at 0x028, the copied outputs lie from 0x030 to 0x036, and the body's own results
// follow in no order of execution. The Ton fields are the only ones whose content matters to the
// next call; the other results are written again before they are read. The instance must therefore
// persist between calls, and each use of the block needs its own.
#define QV_MEDIAN_R_FIELDS(X, S)        \
  X(S, 0x000, Real, VALUE_1)            \
  X(S, 0x004, Bool, VALID_1)            \
  X(S, 0x008, Real, VALUE_2)            \
  X(S, 0x00C, Bool, VALID_2)            \
  X(S, 0x010, Real, VALUE_3)            \
  X(S, 0x014, Bool, VALID_3)            \
  X(S, 0x018, Real, DIFF_WARN)          \
  X(S, 0x01C, Real, DIFF_MAX)           \
  X(S, 0x020, Time, DIFF_TIME)          \
  X(S, 0x028, Real, SUBST_VALUE)        \
  X(S, 0x02C, Bool, ENO)                \
  X(S, 0x030, Real, VALUE)              \
  X(S, 0x034, Bool, VALID)              \
  X(S, 0x035, Byte, STATUS)             \
  X(S, 0x036, Bool, NO_WARN)            \
  X(S, 0x037, Bool, DEV_3)              \
  X(S, 0x038, Bool, USE_1)              \
  X(S, 0x039, Bool, DEV_2)              \
  X(S, 0x03A, Bool, VALID_NO_DIFF)      \
  X(S, 0x03B, Bool, CROSS_FAIL)         \
  X(S, 0x03C, Bool, USE_2)              \
  X(S, 0x03D, Bool, USE_3)              \
  X(S, 0x03E, Bool, NO_WARN_INT)        \
  X(S, 0x040, Dint, USE_2_N)            \
  X(S, 0x044, Dint, USE_3_N)            \
  X(S, 0x048, Bool, PARAM_ERR)          \
  X(S, 0x049, Bool, FEW_AGREE)          \
  X(S, 0x04A, Bool, USED_LE1)           \
  X(S, 0x04B, Bool, USED_LE2)           \
  X(S, 0x04C, Bool, LT_MIN_3)           \
  X(S, 0x04D, Bool, LT_12)              \
  X(S, 0x050, Dint, USE_1_N)            \
  X(S, 0x054, Bool, FAULT_DIFF_12)      \
  X(S, 0x055, Byte, STATUS_INT)         \
  X(S, 0x056, Bool, ERR_INVALID)        \
  X(S, 0x057, Bool, WARN_ANY)           \
  X(S, 0x058, Bool, ERR_DIFF)           \
  X(S, 0x059, Byte, STATUS_ERR)         \
  X(S, 0x05C, Real, ABS_DIFF_12)        \
  X(S, 0x060, Real, TERM_3)             \
  X(S, 0x064, Real, ABS_DIFF_13)        \
  X(S, 0x068, Real, VALUE_SEL)          \
  X(S, 0x06C, Real, ABS_DIFF_23)        \
  X(S, 0x070, Real, TERM_2)             \
  X(S, 0x074, Byte, ST_INVALID)         \
  X(S, 0x078, Real, RESULT)             \
  X(S, 0x07C, Byte, ST_DIFF)            \
  X(S, 0x07D, Byte, ST_PARAM)           \
  X(S, 0x07E, Byte, ST_TWO)             \
  X(S, 0x080, Real, MIN_12)             \
  X(S, 0x084, Bool, VALID_INT)          \
  X(S, 0x088, Real, MAX_12)             \
  X(S, 0x08C, Real, MEDIAN)             \
  X(S, 0x090, Real, HIGH_3)             \
  X(S, 0x094, Real, SUM)                \
  X(S, 0x098, Ton, TON_WARN_13)         \
  X(S, 0x0BC, Ton, TON_WARN_23)         \
  X(S, 0x0E0, Ton, TON_FAULT_13)        \
  X(S, 0x104, Ton, TON_WARN_12)         \
  X(S, 0x128, Real, TERM_1)             \
  X(S, 0x12C, Bool, GT_12)              \
  X(S, 0x12D, Bool, GT_MAX_HIGH)        \
  X(S, 0x130, Real, N_USED_R)           \
  X(S, 0x134, Bool, TWO_USED)           \
  X(S, 0x135, Usint, VALID_1_N)         \
  X(S, 0x136, Usint, AGREE_1_N)         \
  X(S, 0x137, Usint, AGREE_3_N)         \
  X(S, 0x138, Usint, VALID_2_N)         \
  X(S, 0x139, Usint, AGREE_2_N)         \
  X(S, 0x13A, Usint, VALID_3_N)         \
  X(S, 0x13C, Real, AVERAGE)            \
  X(S, 0x140, Bool, FAULT_DIFF_13)      \
  X(S, 0x141, Bool, WARN_DIFF_13)       \
  X(S, 0x142, Bool, WARN_DIFF_12)       \
  X(S, 0x143, Bool, FAULT_DIFF_23)      \
  X(S, 0x144, Bool, WARN_DIFF_23)       \
  X(S, 0x145, Usint, N_VALID)           \
  X(S, 0x146, Usint, N_AGREE)           \
  X(S, 0x148, Dint, N_USED)             \
  X(S, 0x14C, Real, DIFF_12)            \
  X(S, 0x150, Real, DIFF_13)            \
  X(S, 0x154, Real, DIFF_23)            \
  X(S, 0x158, Ton, TON_FAULT_12)        \
  X(S, 0x17C, Ton, TON_FAULT_23)        \
  X(S, 0x1A0, Bool, FEW_VALID)          \
  X(S, 0x1A1, Bool, DEV_1)
// The last field, DEV_1, is a single byte at 0x1A1, so the fields end at 418 and the size is
// rounded up to 420, a multiple of 4. Each Ton takes 36 bytes, as the step from TON_WARN_13 at
// 0x098 to TON_WARN_23 at 0x0BC shows; a change to the size of Ton would shift everything behind
// the first timer.
QV_RECORD(MedianR, 420, QV_MEDIAN_R_FIELDS)

}  // namespace qv

// Must match the definition in name and parameters. With C linkage the parameter types are not
// part of the symbol, so the linker would not notice a difference.
extern "C" void QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS02_CALCULATIONOZ_FS02_MEDIAN_R_ogN58N_(qv::MedianR* r,
                                                                                           EpdbEntry* e);

// Stands outside namespace qv because it refers to the global function above, and names the
// template with its qualified name.
template <>
struct qv::Block<qv::MedianR> {
  static constexpr Code code = Code::Z_FS02_MEDIAN_R;
  // The pointer type is deduced from the declaration, which therefore has to come first.
  static constexpr auto function = &QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS02_CALCULATIONOZ_FS02_MEDIAN_R_ogN58N_;
};
