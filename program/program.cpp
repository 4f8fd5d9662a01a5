// The program body of QV_PI_Analog-RED: the 18 steps of one cycle, each step's
// elements before its block call, one line per element.
#include "program/block_inputs.h"
#include "program/instance_data.h"

using namespace qv;

extern "C" void QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(InstanceData* d, EpdbEntry* e) {
  const Frame frame{e, Code::PROGRAM, d};

  // 1: AI_01 on RAW_06 / ERR_04
  op<Code::UINT_TO_INT>(e, d->RAW_I_1B0, [&] { return uint_to_int(d->RAW_06); });
  call(e, d->AI_01, [&](AiR& b) { analog_inputs(b, d->RAW_I_1B0, d->ERR_04, *d); });
  // 2: AI_02 on RAW_02 / ERR_01
  op<Code::UINT_TO_INT>(e, d->RAW_I_1B2, [&] { return uint_to_int(d->RAW_02); });
  call(e, d->AI_02, [&](AiR& b) { analog_inputs(b, d->RAW_I_1B2, d->ERR_01, *d); });
  // 3: OO2_1 over AI_01 and AI_02
  call(e, d->OO2_1, [&](Oo2R& b) { pair_inputs(b, d->AI_01, d->AI_02); });
  // 4: AI_08 on MAX(RAW_12, RAW_14) / ERR_1C AND ERR_11
  op<Code::MAX_UINT>   (e, d->MAX_6B6,     [&] { return max_uint(d->RAW_12, d->RAW_14); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_5CC,   [&] { return uint_to_int(d->MAX_6B6); });
  op<Code::AND_BOOL>   (e, d->ERR_AND_6B4, [&] { return d->ERR_1C && d->ERR_11; });
  call(e, d->AI_08, [&](AiR& b) { analog_inputs(b, d->RAW_I_5CC, d->ERR_AND_6B4, *d); });
  // 5: AI_07 on MAX(RAW_16, RAW_18) / ERR_1A AND ERR_1B
  op<Code::MAX_UINT>   (e, d->MAX_6B2,     [&] { return max_uint(d->RAW_16, d->RAW_18); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_52C,   [&] { return uint_to_int(d->MAX_6B2); });
  op<Code::AND_BOOL>   (e, d->ERR_AND_6B0, [&] { return d->ERR_1A && d->ERR_1B; });
  call(e, d->AI_07, [&](AiR& b) { analog_inputs(b, d->RAW_I_52C, d->ERR_AND_6B0, *d); });
  // 6: OO2_2 over AI_08 and AI_07
  call(e, d->OO2_2, [&](Oo2R& b) { pair_inputs(b, d->AI_08, d->AI_07); });
  // 7: RED_2 on RAW_06 / ERR_04 and RAW_02 / ERR_01
  op<Code::UINT_TO_INT>(e, d->RAW_I_AD8, [&] { return uint_to_int(d->RAW_06); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_ADA, [&] { return uint_to_int(d->RAW_02); });
  call(e, d->RED_2, [&](AiredR& b) { redundant_inputs(b, d->RAW_I_AD8, d->ERR_04, d->RAW_I_ADA, d->ERR_01, *d); });
  // 8: RED_1 on RAW_12 / ERR_1C and RAW_18 / ERR_1B
  op<Code::UINT_TO_INT>(e, d->RAW_I_6BA, [&] { return uint_to_int(d->RAW_12); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_6B8, [&] { return uint_to_int(d->RAW_18); });
  call(e, d->RED_1, [&](AiredR& b) { redundant_inputs(b, d->RAW_I_6BA, d->ERR_1C, d->RAW_I_6B8, d->ERR_1B, *d); });
  // 9: AI_03 on MAX(RAW_0C, RAW_08) / ERR_0B AND ERR_0A
  op<Code::MAX_UINT>   (e, d->MAX_1B8,     [&] { return max_uint(d->RAW_0C, d->RAW_08); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_1BA,   [&] { return uint_to_int(d->MAX_1B8); });
  op<Code::AND_BOOL>   (e, d->ERR_AND_1B6, [&] { return d->ERR_0B && d->ERR_0A; });
  call(e, d->AI_03, [&](AiR& b) { analog_inputs(b, d->RAW_I_1BA, d->ERR_AND_1B6, *d); });
  // 10: AI_09 on MAX(RAW_1E, RAW_20) / ERR_0B AND ERR_0A
  op<Code::MAX_UINT>   (e, d->MAX_6BE,     [&] { return max_uint(d->RAW_1E, d->RAW_20); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_6BC,   [&] { return uint_to_int(d->MAX_6BE); });
  op<Code::AND_BOOL>   (e, d->ERR_AND_6C0, [&] { return d->ERR_0B && d->ERR_0A; });
  call(e, d->AI_09, [&](AiR& b) { analog_inputs(b, d->RAW_I_6BC, d->ERR_AND_6C0, *d); });
  // 11-14: MED_1 over AI_04 (RAW_06), AI_05 (RAW_02), AI_06 (RAW_0E)
  op<Code::UINT_TO_INT>(e, d->RAW_I_29C, [&] { return uint_to_int(d->RAW_06); });
  call(e, d->AI_04, [&](AiR& b) { analog_inputs(b, d->RAW_I_29C, d->ERR_04, *d); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_310, [&] { return uint_to_int(d->RAW_02); });
  call(e, d->AI_05, [&](AiR& b) { analog_inputs(b, d->RAW_I_310, d->ERR_01, *d); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_384, [&] { return uint_to_int(d->RAW_0E); });
  call(e, d->AI_06, [&](AiR& b) { analog_inputs(b, d->RAW_I_384, d->ERR_10, *d); });
  call(e, d->MED_1, [&](MedianR& b) { median_inputs(b, d->AI_04, d->AI_05, d->AI_06); });
  // 15-18: MED_2 over AI_12 (RAW_24), AI_11 (MAX(RAW_2A, RAW_2C)), AI_10 (RAW_2E)
  op<Code::UINT_TO_INT>(e, d->RAW_I_734, [&] { return uint_to_int(d->RAW_24); });
  call(e, d->AI_12, [&](AiR& b) { analog_inputs(b, d->RAW_I_734, d->ERR_28, *d); });
  op<Code::MAX_UINT>   (e, d->MAX_A30,     [&] { return max_uint(d->RAW_2A, d->RAW_2C); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_736,   [&] { return uint_to_int(d->MAX_A30); });
  op<Code::AND_BOOL>   (e, d->ERR_AND_A32, [&] { return d->ERR_26 && d->ERR_27; });
  call(e, d->AI_11, [&](AiR& b) { analog_inputs(b, d->RAW_I_736, d->ERR_AND_A32, *d); });
  op<Code::UINT_TO_INT>(e, d->RAW_I_738, [&] { return uint_to_int(d->RAW_2E); });
  call(e, d->AI_10, [&](AiR& b) { analog_inputs(b, d->RAW_I_738, d->ERR_30, *d); });
  call(e, d->MED_2, [&](MedianR& b) { median_inputs(b, d->AI_12, d->AI_11, d->AI_10); });
}
