// Z_FS06_AIRED_R: fault detection and scaling of both channels, channel state,
// priority selection, parameter check, status and outputs, one line per
// element in execution order (elements 1 to 45).
#include "blocks/aired_r.h"

using namespace qv;

// Scales both raw channels and passes channel 1 to VALUE. Channel 2 takes over while only channel
// 1 is faulted, and SUBST_VALUE replaces both when both are faulted, the source is not OK or the
// raw limits are inconsistent. The fault flags drive this selection, CH_STATE and the status bits.
// VALID is stricter than VALUE: one faulted channel clears it although the other can still supply
// the value. Later lines read earlier results back from the record, so a line must stay below
// those that write its operands.
extern "C" void QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS06_ANALOGOZ_FS06_AIRED_R_ogN51_(AiredR* r, EpdbEntry* e) {
  const Frame frame{e, Code::Z_FS06_AIRED_R, r};
  op<Code::LT_INT>     (e, r->UNDER_1,       [&] { return r->RAW_1 < r->RAW_MIN; });
  op<Code::LT_INT>     (e, r->UNDER_2,       [&] { return r->RAW_2 < r->RAW_MIN; });
  op<Code::SUB_REAL>   (e, r->VALUE_SPAN_1,  [&] { return f(r->VALUE_HIGH) - f(r->VALUE_LOW); });
  op<Code::OR_BOOL>    (e, r->UNDER_ANY,     [&] { return r->UNDER_1 || r->UNDER_2; });
  r->LOW_OK = negated(r->UNDER_ANY);
  op<Code::SEL_BYTE>   (e, r->ST_UNDER,      [&] { return bit_if(r->UNDER_ANY, 0x01); });
  op<Code::INT_TO_REAL>(e, r->RAW_1_R,       [&] { return float(r->RAW_1); });
  op<Code::GT_INT>     (e, r->OVER_2,        [&] { return r->RAW_2 > r->RAW_MAX; });
  op<Code::OR_BOOL3>   (e, r->FAULT_2,       [&] { return r->CH_ERR_2 || r->UNDER_2 || r->OVER_2; });
  op<Code::INT_TO_REAL>(e, r->RAW_HIGH_R,    [&] { return float(r->RAW_HIGH); });
  op<Code::GT_INT>     (e, r->OVER_1,        [&] { return r->RAW_1 > r->RAW_MAX; });
  op<Code::OR_BOOL3>   (e, r->FAULT_1,       [&] { return r->CH_ERR_1 || r->UNDER_1 || r->OVER_1; });
  op<Code::SEL_INT>    (e, r->STATE_1,       [&] { return Int{r->FAULT_1 ? Int{1} : Int{0}}; });
  // A fault of channel 2 overrides STATE_1, so a double fault reads 2 here until CH_STATE_INT
  // raises it to 3. The final codes are 0 for no fault, 1 or 2 for that channel alone and 3 for
  // both.
  op<Code::SEL_INT>    (e, r->STATE_12,      [&] { return r->FAULT_2 ? Int{2} : r->STATE_1; });
  op<Code::OR_BOOL>    (e, r->OVER_ANY,      [&] { return r->OVER_2 || r->OVER_1; });
  r->HIGH_OK = negated(r->OVER_ANY);
  op<Code::SEL_BYTE>   (e, r->ST_OVER,       [&] { return bit_if(r->OVER_ANY, 0x02); });
  op<Code::INT_TO_REAL>(e, r->RAW_LOW_R,     [&] { return float(r->RAW_LOW); });
  op<Code::SUB_REAL>   (e, r->RAW_OFFS_1,    [&] { return f(r->RAW_1_R) - f(r->RAW_LOW_R); });
  // With VALUE_LOW 20, VALUE_HIGH 120, RAW_LOW 4000, RAW_HIGH 20000 and RAW_1 8000 this is 100 *
  // 4000 = 400000; divided by 16000 it gives 25, and SCALED_1 becomes 45. Nothing is clamped: a
  // raw value between RAW_MIN and RAW_LOW is no fault and scales to below VALUE_LOW.
  op<Code::MUL_REAL>   (e, r->PRODUCT_1,     [&] { return f(r->VALUE_SPAN_1) * f(r->RAW_OFFS_1); });
  op<Code::SUB_REAL>   (e, r->RAW_SPAN_1,    [&] { return f(r->RAW_HIGH_R) - f(r->RAW_LOW_R); });
  // Runs before the parameter check, so the divisor is zero when RAW_LOW equals RAW_HIGH. RANGE_EQ
  // then sets PARAM_ERR, which keeps the quotient out of VALUE.
  op<Code::DIV_REAL>   (e, r->QUOTIENT_1,    [&] { return checked_div(f(r->PRODUCT_1), f(r->RAW_SPAN_1)); });
  op<Code::ADD_REAL>   (e, r->SCALED_1,      [&] { return f(r->VALUE_LOW) + f(r->QUOTIENT_1); });
  op<Code::AND_BOOL>   (e, r->FAULT_BOTH,    [&] { return r->FAULT_2 && r->FAULT_1; });
  op<Code::SEL_INT>    (e, r->CH_STATE_INT,  [&] { return r->FAULT_BOTH ? Int{3} : r->STATE_12; });
  r->CH_STATE = r->CH_STATE_INT;
  op<Code::SEL_BYTE>   (e, r->ST_SOURCE,     [&] { return bit_if(!r->SOURCE_OK, 0x04); });
  op<Code::OR_BOOL>    (e, r->CH_ERR_ANY,    [&] { return r->CH_ERR_1 || r->CH_ERR_2; });
  op<Code::SEL_BYTE>   (e, r->ST_CHERR,      [&] { return bit_if(r->CH_ERR_ANY, 0x10); });
  op<Code::SUB_REAL>   (e, r->VALUE_SPAN_2,  [&] { return f(r->VALUE_HIGH) - f(r->VALUE_LOW); });
  op<Code::AND_BOOL>   (e, r->CH_ERR_BOTH,   [&] { return r->CH_ERR_2 && r->CH_ERR_1; });
  r->ONE_CH_ERR_FREE = negated(r->CH_ERR_BOTH);
  op<Code::INT_TO_REAL>(e, r->RAW_2_R,       [&] { return float(r->RAW_2); });
  op<Code::SUB_REAL>   (e, r->RAW_OFFS_2,    [&] { return f(r->RAW_2_R) - f(r->RAW_LOW_R); });
  op<Code::MUL_REAL>   (e, r->PRODUCT_2,     [&] { return f(r->VALUE_SPAN_2) * f(r->RAW_OFFS_2); });
  op<Code::LE_INT4>    (e, r->ORDER_OK,      [&] { return r->RAW_MIN <= r->RAW_LOW && r->RAW_LOW <= r->RAW_HIGH && r->RAW_HIGH <= r->RAW_MAX; });
  op<Code::SUB_REAL>   (e, r->RAW_SPAN_2,    [&] { return f(r->RAW_HIGH_R) - f(r->RAW_LOW_R); });
  op<Code::DIV_REAL>   (e, r->QUOTIENT_2,    [&] { return checked_div(f(r->PRODUCT_2), f(r->RAW_SPAN_2)); });
  op<Code::ADD_REAL>   (e, r->SCALED_2,      [&] { return f(r->VALUE_LOW) + f(r->QUOTIENT_2); });
  op<Code::SEL_REAL>   (e, r->SCALED,        [&] { return r->FAULT_1 ? r->SCALED_2 : r->SCALED_1; });
  op<Code::EQ_INT>     (e, r->RANGE_EQ,      [&] { return r->RAW_LOW == r->RAW_HIGH; });
  op<Code::EQ_INT>     (e, r->LIMIT_EQ,      [&] { return r->RAW_MAX == r->RAW_MIN; });
  // ORDER_OK admits equal neighbours, so RAW_MIN may equal RAW_LOW; equal scaling ends need the
  // separate RANGE_EQ test.
  op<Code::OR_BOOL3>   (e, r->PARAM_ERR,     [&] { return !r->ORDER_OK || r->RANGE_EQ || r->LIMIT_EQ; });
  op<Code::AND_BOOL4>  (e, r->VALID_INT,     [&] { return !r->FAULT_2 && !r->FAULT_1 && r->SOURCE_OK && !r->PARAM_ERR; });
  r->VALID = r->VALID_INT;
  op<Code::AND_BOOL3>  (e, r->USE_SCALED,    [&] { return !r->PARAM_ERR && r->SOURCE_OK && !r->FAULT_BOTH; });
  op<Code::SEL_BYTE>   (e, r->ST_PARAM,      [&] { return bit_if(r->PARAM_ERR, 0x80); });
  op<Code::OR_BYTE5>   (e, r->STATUS_INT,    [&] { return r->ST_UNDER | r->ST_OVER | r->ST_SOURCE | r->ST_CHERR | r->ST_PARAM; });
  r->STATUS = r->STATUS_INT;
  op<Code::SEL_REAL>   (e, r->VALUE_SEL,     [&] { return r->USE_SCALED ? r->SCALED : r->SUBST_VALUE; });
  r->VALUE = r->VALUE_SEL;
  // Tests the channels only, so a bad source or parameter error leaves it TRUE. It differs from
  // ONE_CH_ERR_FREE, which ignores range faults: with CH_ERR_1 set and channel 2 under range,
  // CH_STATE is 3 and ONE_CH_OK is FALSE, yet ONE_CH_ERR_FREE stays TRUE.
  op<Code::NE_INT>     (e, r->ONE_CH_OK_INT, [&] { return r->CH_STATE != 3; });
  r->ONE_CH_OK = r->ONE_CH_OK_INT;
}
