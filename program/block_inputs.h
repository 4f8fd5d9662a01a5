// The inputs that the program writes into each kind of block at every call,
// in record order: the channel wiring from the caller, the constants of the
// program for everything else.
#pragma once

#include "program/instance_data.h"
#include "qv32/runtime_functions.h"

namespace qv {

inline constexpr Int kRawLow = 745;   // 4 mA
inline constexpr Int kRawHigh = 3723;  // 20 mA
inline constexpr Int kRawMin = 670;    // 3.6 mA
inline constexpr Int kRawMax = 3909;   // 21 mA
inline constexpr Real kSubstValue = real(1111.0f);
inline constexpr Real kValueLow = real(0.0f);
inline constexpr Real kValueHigh = real(100.0f);
inline constexpr Real kDiffWarn = real(0.5f);
inline constexpr Real kDiffMax = real(1.0f);
inline constexpr uint32_t kDiffTimeTicks = 9545456;  // T#8s

// DIFF_TIME as the program builds it at every call.
QV_INLINE Time diff_time() { return time_of(qvtQwCnvUlL2SQw(kDiffTimeTicks, 0)); }

QV_INLINE void analog_inputs(AiR& b, Int raw, Bool ch_err, const InstanceData& d) {
  b.RAW = raw;
  b.CH_ERR = ch_err;
  b.RAW_LOW = kRawLow;
  b.RAW_HIGH = kRawHigh;
  b.RAW_MIN = kRawMin;
  b.RAW_MAX = kRawMax;
  b.VALUE_LOW = kValueLow;
  b.VALUE_HIGH = kValueHigh;
  b.NO_SUBST = d.ALL_NO_SUBST;
  b.SOURCE_OK = d.ALL_SOURCE_OK;
  b.SUBST_VALUE = kSubstValue;
}

QV_INLINE void pair_inputs(Oo2R& b, const AiR& channel_1, const AiR& channel_2) {
  b.VALUE_1 = channel_1.VALUE;
  b.VALID_1 = channel_1.VALID;
  b.VALUE_2 = channel_2.VALUE;
  b.VALID_2 = channel_2.VALID;
  b.DIFF_WARN = kDiffWarn;
  b.DIFF_MAX = kDiffMax;
  b.DIFF_TIME = diff_time();
  b.SUBST_VALUE = kSubstValue;
}

QV_INLINE void median_inputs(MedianR& b, const AiR& channel_1, const AiR& channel_2, const AiR& channel_3) {
  b.VALUE_1 = channel_1.VALUE;
  b.VALID_1 = channel_1.VALID;
  b.VALUE_2 = channel_2.VALUE;
  b.VALID_2 = channel_2.VALID;
  b.VALUE_3 = channel_3.VALUE;
  b.VALID_3 = channel_3.VALID;
  b.DIFF_WARN = kDiffWarn;
  b.DIFF_MAX = kDiffMax;
  b.DIFF_TIME = diff_time();
  b.SUBST_VALUE = kSubstValue;
}

QV_INLINE void redundant_inputs(AiredR& b, Int raw_1, Bool ch_err_1, Int raw_2, Bool ch_err_2,
                                const InstanceData& d) {
  b.RAW_1 = raw_1;
  b.CH_ERR_1 = ch_err_1;
  b.RAW_2 = raw_2;
  b.CH_ERR_2 = ch_err_2;
  b.RAW_LOW = kRawLow;
  b.RAW_HIGH = kRawHigh;
  b.RAW_MIN = kRawMin;
  b.RAW_MAX = kRawMax;
  b.VALUE_LOW = kValueLow;
  b.VALUE_HIGH = kValueHigh;
  b.SOURCE_OK = d.ALL_SOURCE_OK;
  b.SUBST_VALUE = kSubstValue;
}

// The program's three kinds of operation element.
QV_INLINE Int uint_to_int(Uint v) { return static_cast<Int>(v); }  // the 16 bits unchanged
QV_INLINE Uint max_uint(Uint first, Uint second) {
  return static_cast<Uint>(QV_fs_MAX_UINT(2, uint32_t{first}, uint32_t{second}));
}

}  // namespace qv
