// Z_FS06_AI_R: limits, scaling, parameter check, status and output value, one
// line per element in execution order.
#include "blocks/ai_r.h"

using namespace qv;

// Turns one raw count into an engineering value with a status byte, passing every intermediate
// result through a field of the record. Each step reads fields that earlier steps have written, so
// the order of the lines matters. Limit checks, scaling and parameter checks run on each call,
// whatever the status; only the last selection decides whether the scaled or the substitute value
// goes out.
extern "C" void QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS06_ANALOGOZ_FS06_AI_R_ogN51_(AiR* r, EpdbEntry* e) {
  const Frame frame{e, Code::Z_FS06_AI_R, r};
  // The limits themselves are still in range: RAW equal to RAW_MIN is not under, and RAW equal to
  // RAW_MAX is not over.
  op<Code::LT_INT>     (e, r->UNDER,       [&] { return r->RAW < r->RAW_MIN; });
  op<Code::NOT_BOOL>   (e, r->LOW_OK_INT,  [&] { return !r->UNDER; });
  r->LOW_OK = r->LOW_OK_INT;
  op<Code::SEL_BYTE>   (e, r->ST_UNDER,    [&] { return bit_if(r->UNDER, 0x01); });
  op<Code::GT_INT>     (e, r->OVER,        [&] { return r->RAW > r->RAW_MAX; });
  op<Code::NOT_BOOL>   (e, r->HIGH_OK_INT, [&] { return !r->OVER; });
  r->HIGH_OK = r->HIGH_OK_INT;
  op<Code::SEL_BYTE>   (e, r->ST_OVER,     [&] { return bit_if(r->OVER, 0x02); });
  op<Code::NOT_BOOL>   (e, r->SOURCE_ERR,  [&] { return !r->SOURCE_OK; });
  op<Code::SEL_BYTE>   (e, r->ST_SOURCE,   [&] { return bit_if(r->SOURCE_ERR, 0x04); });
  op<Code::SUB_REAL>   (e, r->VALUE_SPAN,  [&] { return f(r->VALUE_HIGH) - f(r->VALUE_LOW); });
  op<Code::SEL_BYTE>   (e, r->ST_CHERR,    [&] { return bit_if(r->CH_ERR, 0x10); });
  op<Code::INT_TO_REAL>(e, r->RAW_R,       [&] { return float(r->RAW); });
  op<Code::INT_TO_REAL>(e, r->RAW_HIGH_R,  [&] { return float(r->RAW_HIGH); });
  op<Code::LE_INT4>    (e, r->ORDER_OK,    [&] { return r->RAW_MIN <= r->RAW_LOW && r->RAW_LOW <= r->RAW_HIGH && r->RAW_HIGH <= r->RAW_MAX; });
  op<Code::NOT_BOOL>   (e, r->ORDER_ERR,   [&] { return !r->ORDER_OK; });
  op<Code::INT_TO_REAL>(e, r->RAW_LOW_R,   [&] { return float(r->RAW_LOW); });
  op<Code::SUB_REAL>   (e, r->RAW_OFFS,    [&] { return f(r->RAW_R) - f(r->RAW_LOW_R); });
  // Multiplies before dividing. With raw 0 to 4000 scaled to 0.0 to 100.0, RAW = 1000 gives 100 *
  // 1000 = 100000, then 100000 / 4000 = 25.0.
  op<Code::MUL_REAL>   (e, r->PRODUCT,     [&] { return f(r->VALUE_SPAN) * f(r->RAW_OFFS); });
  op<Code::SUB_REAL>   (e, r->RAW_SPAN,    [&] { return f(r->RAW_HIGH_R) - f(r->RAW_LOW_R); });
  // The divisor is zero when RAW_LOW equals RAW_HIGH, and PARAM_ERR is not known until later,
  // hence checked_div.
  op<Code::DIV_REAL>   (e, r->QUOTIENT,    [&] { return checked_div(f(r->PRODUCT), f(r->RAW_SPAN)); });
  op<Code::ADD_REAL>   (e, r->SCALED,      [&] { return f(r->VALUE_LOW) + f(r->QUOTIENT); });
  op<Code::EQ_INT>     (e, r->RANGE_EQ,    [&] { return r->RAW_LOW == r->RAW_HIGH; });
  op<Code::EQ_INT>     (e, r->LIMIT_EQ,    [&] { return r->RAW_MAX == r->RAW_MIN; });
  // RANGE_EQ is needed beside the order check, which accepts equal neighbours: 0, 100, 100, 200 is
  // in order but has no span to scale over.
  op<Code::OR_BOOL3>   (e, r->PARAM_ERR,   [&] { return r->ORDER_ERR || r->RANGE_EQ || r->LIMIT_EQ; });
  op<Code::SEL_BYTE>   (e, r->ST_PARAM,    [&] { return bit_if(r->PARAM_ERR, 0x80); });
  op<Code::OR_BYTE5>   (e, r->STATUS_INT,  [&] { return r->ST_UNDER | r->ST_OVER | r->ST_SOURCE | r->ST_CHERR | r->ST_PARAM; });
  r->STATUS = r->STATUS_INT;
  op<Code::EQ_BYTE0>   (e, r->VALID_INT,   [&] { return r->STATUS_INT == 0; });
  r->VALID = r->VALID_INT;
  // NO_SUBST affects only the value: with a fault present SCALED still goes out, while STATUS
  // stays non-zero and VALID false.
  op<Code::OR_BOOL>    (e, r->USE_SCALED,  [&] { return r->NO_SUBST || r->VALID_INT; });
  op<Code::SEL_REAL>   (e, r->VALUE_SEL,   [&] { return r->USE_SCALED ? r->SCALED : r->SUBST_VALUE; });
  r->VALUE = r->VALUE_SEL;
}
