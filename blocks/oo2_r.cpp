// Z_FS01_1oo2_R: validity, mean, discrepancy with its two delays, parameter
// check, status and outputs, one line per element in execution order.
#include "blocks/oo2_r.h"

using namespace qv;

// Averages two channels and passes the mean on while both are valid, the limits are in order and
// no large difference has lasted for DIFF_TIME; otherwise VALUE is SUBST_VALUE. No channel is ever
// preferred or excluded, so one invalid channel is enough to lose the mean. Both timers need a
// call in every cycle.
extern "C" void QV_fu_ZOVAtStandardtLibOZOVA_FAIL_SAFEOZ_FS01_SELECTOZ_FS01_1oo2_R_ogN51_(Oo2R* r, EpdbEntry* e) {
  const Frame frame{e, Code::Z_FS01_1oo2_R, r};
  op<Code::AND_BOOL>(e, r->BOTH_VALID,  [&] { return r->VALID_1 && r->VALID_2; });
  op<Code::SEL_BYTE>(e, r->ST_INVALID,  [&] { return bit_if(!r->BOTH_VALID, 0x04); });
  op<Code::ADD_REAL>(e, r->SUM,         [&] { return f(r->VALUE_1) + f(r->VALUE_2); });
  op<Code::DIV_REAL>(e, r->AVERAGE,     [&] { return f(r->SUM) / 2.0f; });
  op<Code::SUB_REAL>(e, r->DIFF,        [&] { return f(r->VALUE_1) - f(r->VALUE_2); });
  op<Code::ABS_REAL>(e, r->ABS_DIFF,    [&] { return abs_real(r->DIFF); });
  // With DIFF_WARN 3 and DIFF_MAX 10, the values 40 and 46 only clear NO_WARN after the delay, and
  // VALUE stays 43. At 40 and 52 the mean 46 is output until TON_FAULT expires.
  op<Code::GE_REAL> (e, r->WARN_DIFF,   [&] { return f(r->ABS_DIFF) >= f(r->DIFF_WARN); });
  timer             (e, r->TON_WARN,    r->WARN_DIFF, r->DIFF_TIME);
  op<Code::GE_REAL> (e, r->FAULT_DIFF,  [&] { return f(r->ABS_DIFF) >= f(r->DIFF_MAX); });
  timer             (e, r->TON_FAULT,   r->FAULT_DIFF, r->DIFF_TIME);
  op<Code::SEL_BYTE>(e, r->ST_DIFF,     [&] { return bit_if(r->TON_FAULT.Q, 0x08); });
  op<Code::GT_REAL> (e, r->PARAM_ERR,   [&] { return f(r->DIFF_WARN) > f(r->DIFF_MAX); });
  op<Code::SEL_BYTE>(e, r->ST_PARAM,    [&] { return bit_if(r->PARAM_ERR, 0x80); });
  op<Code::OR_BYTE3>(e, r->STATUS_INT,  [&] { return r->ST_INVALID | r->ST_DIFF | r->ST_PARAM; });
  r->STATUS = r->STATUS_INT;
  // Every bit in this block's status is an error, so no separate mask is needed.
  op<Code::EQ_BYTE0>(e, r->VALID_INT,   [&] { return r->STATUS_INT == 0; });
  r->VALID = r->VALID_INT;
  op<Code::SEL_REAL>(e, r->VALUE_SEL,   [&] { return r->VALID_INT ? r->AVERAGE : r->SUBST_VALUE; });
  r->VALUE = r->VALUE_SEL;
  op<Code::AND_BOOL>(e, r->NO_WARN_INT, [&] { return r->VALID_INT && !r->TON_WARN.Q; });
  r->NO_WARN = r->NO_WARN_INT;
}
