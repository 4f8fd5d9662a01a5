// Z_FS02_MEDIAN_R: median, pair supervision with six timers, deviation and
// use of each channel, counts, result, status and outputs, one line per
// element in execution order (elements 1 to 71).
#include "blocks/median_r.h"

using namespace qv;

namespace {

// Element 46: the partial sum is held in double and only the total is rounded
// to REAL.
QV_INLINE float sum3(Real a, Real b, Real c) {
  // Rounding after each REAL addition could lose small terms: 16777216 + 1 + 1 stays 16777216 in
  // float steps, but gives 16777218 when the partial sum is a double.
  const double partial = double(f(a)) + double(f(b));
  return float(partial + double(f(c)));
}

}  // namespace

// Forms the median of three values, and watches each pair of channels for a difference that lasts.
// A channel that deviates from both others is excluded, as is one that is not valid; with two
// channels left the result is their mean, and with fewer the block outputs SUBST_VALUE. The timers
// carry state from call to call, and the exclusions read their Q outputs, so each timer line must
// run on every call and before the DEV lines that use it.
extern "C" void QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS02_CALCULATIONOZ_FS02_MEDIAN_R_ogN58N_(MedianR* r,
                                                                                           EpdbEntry* e) {
  const Frame frame{e, Code::Z_FS02_MEDIAN_R, r};
  op<Code::LT_REAL>      (e, r->LT_12,         [&] { return f(r->VALUE_1) < f(r->VALUE_2); });
  // These selections compute min(max(V1, V2), max(min(V1, V2), V3)). For 10, 30 and 20, MAX_12 is
  // 30, MIN_12 is 10, HIGH_3 is 20 and MEDIAN is 20. Equal values need no special case, since
  // either operand is then right.
  op<Code::SEL_REAL>     (e, r->MAX_12,        [&] { return r->LT_12 ? r->VALUE_2 : r->VALUE_1; });
  op<Code::GT_REAL>      (e, r->GT_12,         [&] { return f(r->VALUE_1) > f(r->VALUE_2); });
  op<Code::SEL_REAL>     (e, r->MIN_12,        [&] { return r->GT_12 ? r->VALUE_2 : r->VALUE_1; });
  op<Code::LT_REAL>      (e, r->LT_MIN_3,      [&] { return f(r->MIN_12) < f(r->VALUE_3); });
  op<Code::SEL_REAL>     (e, r->HIGH_3,        [&] { return r->LT_MIN_3 ? r->VALUE_3 : r->MIN_12; });
  op<Code::GT_REAL>      (e, r->GT_MAX_HIGH,   [&] { return f(r->MAX_12) > f(r->HIGH_3); });
  op<Code::SEL_REAL>     (e, r->MEDIAN,        [&] { return r->GT_MAX_HIGH ? r->HIGH_3 : r->MAX_12; });
  op<Code::SUB_REAL>     (e, r->DIFF_12,       [&] { return f(r->VALUE_1) - f(r->VALUE_2); });
  op<Code::ABS_REAL>     (e, r->ABS_DIFF_12,   [&] { return abs_real(r->DIFF_12); });
  op<Code::GE_REAL>      (e, r->WARN_DIFF_12,  [&] { return f(r->ABS_DIFF_12) >= f(r->DIFF_WARN); });
  // An on-delay timer: Q turns TRUE once its input has stayed TRUE for DIFF_TIME, and a single
  // call with a smaller difference starts the delay again. The pairs are compared whether or not
  // their channels are valid.
  timer                  (e, r->TON_WARN_12,   r->WARN_DIFF_12, r->DIFF_TIME);
  op<Code::SUB_REAL>     (e, r->DIFF_13,       [&] { return f(r->VALUE_1) - f(r->VALUE_3); });
  op<Code::ABS_REAL>     (e, r->ABS_DIFF_13,   [&] { return abs_real(r->DIFF_13); });
  op<Code::GE_REAL>      (e, r->WARN_DIFF_13,  [&] { return f(r->ABS_DIFF_13) >= f(r->DIFF_WARN); });
  timer                  (e, r->TON_WARN_13,   r->WARN_DIFF_13, r->DIFF_TIME);
  op<Code::SUB_REAL>     (e, r->DIFF_23,       [&] { return f(r->VALUE_2) - f(r->VALUE_3); });
  op<Code::ABS_REAL>     (e, r->ABS_DIFF_23,   [&] { return abs_real(r->DIFF_23); });
  op<Code::GE_REAL>      (e, r->WARN_DIFF_23,  [&] { return f(r->ABS_DIFF_23) >= f(r->DIFF_WARN); });
  timer                  (e, r->TON_WARN_23,   r->WARN_DIFF_23, r->DIFF_TIME);
  op<Code::OR_BOOL3>     (e, r->WARN_ANY,      [&] { return r->TON_WARN_12.Q || r->TON_WARN_13.Q || r->TON_WARN_23.Q; });
  // Equal limits are accepted; the warning and the fault of a pair then have the same condition.
  op<Code::GT_REAL>      (e, r->PARAM_ERR,     [&] { return f(r->DIFF_WARN) > f(r->DIFF_MAX); });
  op<Code::SEL_BYTE>     (e, r->ST_PARAM,      [&] { return bit_if(r->PARAM_ERR, 0x80); });
  op<Code::GE_REAL>      (e, r->FAULT_DIFF_12, [&] { return f(r->ABS_DIFF_12) >= f(r->DIFF_MAX); });
  timer                  (e, r->TON_FAULT_12,  r->FAULT_DIFF_12, r->DIFF_TIME);
  // Takes the raw byte instead of testing it for truth, so N_VALID is a count of channels only
  // while the VALID inputs hold 0 or 1.
  op<Code::BOOL_TO_USINT>(e, r->VALID_3_N,     [&] { return unsigned{r->VALID_3.raw}; });
  op<Code::BOOL_TO_USINT>(e, r->VALID_2_N,     [&] { return unsigned{r->VALID_2.raw}; });
  op<Code::GE_REAL>      (e, r->FAULT_DIFF_23, [&] { return f(r->ABS_DIFF_23) >= f(r->DIFF_MAX); });
  timer                  (e, r->TON_FAULT_23,  r->FAULT_DIFF_23, r->DIFF_TIME);
  // A channel deviates only when both of its pairs have timed out. With DIFF_MAX 5, the values 10,
  // 12 and 20 differ by 2, 10 and 8, which excludes channel 3 alone. The values 10, 14 and 18
  // exceed the limit only between channels 1 and 3, so nobody is excluded and the median 14
  // stands.
  op<Code::AND_BOOL>     (e, r->DEV_2,         [&] { return r->TON_FAULT_12.Q && r->TON_FAULT_23.Q; });
  op<Code::AND_BOOL>     (e, r->USE_2,         [&] { return r->VALID_2 && !r->DEV_2; });
  // An unused channel adds 0.0 to SUM and 0 to N_USED, so the mean covers the used channels only.
  op<Code::SEL_REAL>     (e, r->TERM_2,        [&] { return r->USE_2 ? r->VALUE_2 : real(0.0f); });
  op<Code::BOOL_TO_DINT> (e, r->USE_2_N,       [&] { return Dint{r->USE_2 ? 1 : 0}; });
  op<Code::BOOL_TO_USINT>(e, r->VALID_1_N,     [&] { return unsigned{r->VALID_1.raw}; });
  op<Code::ADD_USINT3>   (e, r->N_VALID,       [&] { return unsigned(r->VALID_3_N.v + r->VALID_2_N.v + r->VALID_1_N.v); });
  op<Code::LE_USINT>     (e, r->FEW_VALID,     [&] { return r->N_VALID.v <= 1; });
  op<Code::GE_REAL>      (e, r->FAULT_DIFF_13, [&] { return f(r->ABS_DIFF_13) >= f(r->DIFF_MAX); });
  timer                  (e, r->TON_FAULT_13,  r->FAULT_DIFF_13, r->DIFF_TIME);
  op<Code::AND_BOOL>     (e, r->DEV_1,         [&] { return r->TON_FAULT_12.Q && r->TON_FAULT_13.Q; });
  op<Code::AND_BOOL>     (e, r->USE_1,         [&] { return r->VALID_1 && !r->DEV_1; });
  op<Code::SEL_REAL>     (e, r->TERM_1,        [&] { return r->USE_1 ? r->VALUE_1 : real(0.0f); });
  op<Code::BOOL_TO_DINT> (e, r->USE_1_N,       [&] { return Dint{r->USE_1 ? 1 : 0}; });
  op<Code::AND_BOOL>     (e, r->DEV_3,         [&] { return r->TON_FAULT_23.Q && r->TON_FAULT_13.Q; });
  op<Code::AND_BOOL>     (e, r->USE_3,         [&] { return r->VALID_3 && !r->DEV_3; });
  op<Code::SEL_REAL>     (e, r->TERM_3,        [&] { return r->USE_3 ? r->VALUE_3 : real(0.0f); });
  op<Code::ADD_REAL3>    (e, r->SUM,           [&] { return sum3(r->TERM_1, r->TERM_2, r->TERM_3); });
  op<Code::BOOL_TO_DINT> (e, r->USE_3_N,       [&] { return Dint{r->USE_3 ? 1 : 0}; });
  op<Code::ADD_DINT3>    (e, r->N_USED,        [&] { return r->USE_1_N + r->USE_2_N + r->USE_3_N; });
  op<Code::LE_DINT>      (e, r->USED_LE2,      [&] { return r->N_USED <= 2; });
  op<Code::DINT_TO_REAL> (e, r->N_USED_R,      [&] { return float(r->N_USED); });
  // Computed whatever the count, so the divisor is 0 when no channel is in use. Such a result
  // never reaches VALUE, because a count of 0 or 1 sets an error bit.
  op<Code::DIV_REAL>     (e, r->AVERAGE,       [&] { return checked_div(f(r->SUM), f(r->N_USED_R)); });
  // With channel 3 excluded from 10, 12 and 20, SUM is 22, N_USED is 2 and RESULT is 11. All three
  // channels must be in use for the median to be taken.
  op<Code::SEL_REAL>     (e, r->RESULT,        [&] { return r->USED_LE2 ? r->AVERAGE : r->MEDIAN; });
  op<Code::LE_DINT>      (e, r->USED_LE1,      [&] { return r->N_USED <= 1; });
  op<Code::EQ_DINT>      (e, r->TWO_USED,      [&] { return r->N_USED == 2; });
  op<Code::SEL_BYTE>     (e, r->ST_TWO,        [&] { return bit_if(r->TWO_USED, 0x02); });
  op<Code::BOOL_TO_USINT>(e, r->AGREE_1_N,     [&] { return unsigned{!r->DEV_1}; });
  op<Code::BOOL_TO_USINT>(e, r->AGREE_2_N,     [&] { return unsigned{!r->DEV_2}; });
  op<Code::BOOL_TO_USINT>(e, r->AGREE_3_N,     [&] { return unsigned{!r->DEV_3}; });
  op<Code::ADD_USINT3>   (e, r->N_AGREE,       [&] { return unsigned(r->AGREE_1_N.v + r->AGREE_2_N.v + r->AGREE_3_N.v); });
  // N_AGREE is 3, 2 or 0: two deviating channels need all three pairs timed out, and then the
  // third deviates as well.
  op<Code::LE_USINT>     (e, r->FEW_AGREE,     [&] { return r->N_AGREE.v <= 1; });
  // Covers the case where enough channels are valid and enough agree, but they are not the same
  // ones. If channel 3 is not valid and channel 1 deviates, both counts are 2 while only channel 2
  // is usable; ERR_INVALID and ERR_DIFF are then both set and STATUS shows 0x0C.
  op<Code::AND_BOOL3>    (e, r->CROSS_FAIL,    [&] { return !r->FEW_AGREE && !r->FEW_VALID && r->USED_LE1; });
  op<Code::OR_BOOL>      (e, r->ERR_INVALID,   [&] { return r->FEW_VALID || r->CROSS_FAIL; });
  op<Code::SEL_BYTE>     (e, r->ST_INVALID,    [&] { return bit_if(r->ERR_INVALID, 0x04); });
  op<Code::OR_BOOL>      (e, r->ERR_DIFF,      [&] { return r->FEW_AGREE || r->CROSS_FAIL; });
  op<Code::SEL_BYTE>     (e, r->ST_DIFF,       [&] { return bit_if(r->ERR_DIFF, 0x08); });
  op<Code::OR_BYTE4>     (e, r->STATUS_INT,    [&] { return r->ST_INVALID | r->ST_DIFF | r->ST_PARAM | r->ST_TWO; });
  r->STATUS = r->STATUS_INT;
  // Leaves out ST_TWO, so running on two channels shows in STATUS and clears NO_WARN without
  // clearing VALID.
  op<Code::OR_BYTE3>     (e, r->STATUS_ERR,    [&] { return r->ST_INVALID | r->ST_DIFF | r->ST_PARAM; });
  op<Code::EQ_BYTE0>     (e, r->VALID_INT,     [&] { return r->STATUS_ERR == 0; });
  r->VALID = r->VALID_INT;
  op<Code::SEL_REAL>     (e, r->VALUE_SEL,     [&] { return r->VALID_INT ? r->RESULT : r->SUBST_VALUE; });
  r->VALUE = r->VALUE_SEL;
  op<Code::AND_BOOL>     (e, r->VALID_NO_DIFF, [&] { return r->VALID_INT && !r->WARN_ANY; });
  op<Code::AND_BOOL3>    (e, r->NO_WARN_INT,   [&] { return r->VALID_INT && !r->TWO_USED && r->VALID_NO_DIFF; });
  r->NO_WARN = r->NO_WARN_INT;
}
