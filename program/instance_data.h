// The 2944-byte instance data of the program instance QV_PI_Analog-RED: the
// host's raw values and error flags, the program's intermediate variables and
// every block instance, each at its offset.
#pragma once

#include "blocks/ai_r.h"
#include "blocks/aired_r.h"
#include "blocks/median_r.h"
#include "blocks/oo2_r.h"
#include "runtime/record.h"

namespace qv {

// Lays out the memory shared by the host and the program body as one row list, which QV_RECORD
// below expands into the struct, its checks and its field table. A cycle carries the host's raw
// counts through the MAX and UINT_TO_INT results into the block inputs, then the AI blocks' VALUE
// and VALID on into the OO2 and MED blocks. Row order is memory order, not call order: OO2_1 lies
// before AI_02 but is called after it. ALL_NO_SUBST and ALL_SOURCE_OK are host variables too,
// although they lie among the intermediate results. Pad rows keep the gaps visible in the field
// table.
#define QV_INSTANCE_DATA_FIELDS(X, S)   \
  /* raw values and channel error flags, set by the host */ \
  X(S, 0x000, Pad<1>, unused_000)       \
  X(S, 0x001, Bool, ERR_01)             \
  X(S, 0x002, Uint, RAW_02)             \
  X(S, 0x004, Bool, ERR_04)             \
  X(S, 0x005, Pad<1>, unused_005)       \
  X(S, 0x006, Uint, RAW_06)             \
  X(S, 0x008, Uint, RAW_08)             \
  X(S, 0x00A, Bool, ERR_0A)             \
  X(S, 0x00B, Bool, ERR_0B)             \
  X(S, 0x00C, Uint, RAW_0C)             \
  X(S, 0x00E, Uint, RAW_0E)             \
  X(S, 0x010, Bool, ERR_10)             \
  X(S, 0x011, Bool, ERR_11)             \
  X(S, 0x012, Uint, RAW_12)             \
  X(S, 0x014, Uint, RAW_14)             \
  X(S, 0x016, Uint, RAW_16)             \
  X(S, 0x018, Uint, RAW_18)             \
  X(S, 0x01A, Bool, ERR_1A)             \
  X(S, 0x01B, Bool, ERR_1B)             \
  X(S, 0x01C, Bool, ERR_1C)             \
  X(S, 0x01D, Pad<1>, unused_01D)       \
  X(S, 0x01E, Uint, RAW_1E)             \
  X(S, 0x020, Uint, RAW_20)             \
  X(S, 0x022, Pad<2>, unused_022)       \
  X(S, 0x024, Uint, RAW_24)             \
  X(S, 0x026, Bool, ERR_26)             \
  X(S, 0x027, Bool, ERR_27)             \
  X(S, 0x028, Bool, ERR_28)             \
  X(S, 0x029, Pad<1>, unused_029)       \
  X(S, 0x02A, Uint, RAW_2A)             \
  X(S, 0x02C, Uint, RAW_2C)             \
  X(S, 0x02E, Uint, RAW_2E)             \
  X(S, 0x030, Bool, ERR_30)             \
  X(S, 0x031, Pad<3>, unused_031)       \
  /* block instances and intermediate variables, in area order */ \
  X(S, 0x034, AiR, AI_01)               \
  X(S, 0x0A4, Oo2R, OO2_1)              \
  X(S, 0x140, AiR, AI_02)               \
  X(S, 0x1B0, Int, RAW_I_1B0)           \
  X(S, 0x1B2, Int, RAW_I_1B2)           \
  X(S, 0x1B4, Bool, ALL_NO_SUBST)       \
  X(S, 0x1B5, Bool, ALL_SOURCE_OK)      \
  X(S, 0x1B6, Bool, ERR_AND_1B6)        \
  X(S, 0x1B7, Pad<1>, unused_1B7)       \
  X(S, 0x1B8, Uint, MAX_1B8)            \
  X(S, 0x1BA, Int, RAW_I_1BA)           \
  X(S, 0x1BC, AiR, AI_03)               \
  X(S, 0x22C, AiR, AI_04)               \
  X(S, 0x29C, Int, RAW_I_29C)           \
  X(S, 0x29E, Pad<2>, unused_29E)       \
  X(S, 0x2A0, AiR, AI_05)               \
  X(S, 0x310, Int, RAW_I_310)           \
  X(S, 0x312, Pad<2>, unused_312)       \
  X(S, 0x314, AiR, AI_06)               \
  X(S, 0x384, Int, RAW_I_384)           \
  X(S, 0x386, Pad<2>, unused_386)       \
  X(S, 0x388, MedianR, MED_1)           \
  X(S, 0x52C, Int, RAW_I_52C)           \
  X(S, 0x52E, Pad<2>, unused_52E)       \
  X(S, 0x530, Oo2R, OO2_2)              \
  X(S, 0x5CC, Int, RAW_I_5CC)           \
  X(S, 0x5CE, Pad<2>, unused_5CE)       \
  X(S, 0x5D0, AiR, AI_07)               \
  X(S, 0x640, AiR, AI_08)               \
  X(S, 0x6B0, Bool, ERR_AND_6B0)        \
  X(S, 0x6B1, Pad<1>, unused_6B1)       \
  X(S, 0x6B2, Uint, MAX_6B2)            \
  X(S, 0x6B4, Bool, ERR_AND_6B4)        \
  X(S, 0x6B5, Pad<1>, unused_6B5)       \
  X(S, 0x6B6, Uint, MAX_6B6)            \
  X(S, 0x6B8, Int, RAW_I_6B8)           \
  X(S, 0x6BA, Int, RAW_I_6BA)           \
  X(S, 0x6BC, Int, RAW_I_6BC)           \
  X(S, 0x6BE, Uint, MAX_6BE)            \
  X(S, 0x6C0, Bool, ERR_AND_6C0)        \
  X(S, 0x6C1, Pad<3>, unused_6C1)       \
  X(S, 0x6C4, AiR, AI_09)               \
  X(S, 0x734, Int, RAW_I_734)           \
  X(S, 0x736, Int, RAW_I_736)           \
  X(S, 0x738, Int, RAW_I_738)           \
  X(S, 0x73A, Pad<2>, unused_73A)       \
  X(S, 0x73C, MedianR, MED_2)           \
  X(S, 0x8E0, AiR, AI_10)               \
  X(S, 0x950, AiR, AI_11)               \
  X(S, 0x9C0, AiR, AI_12)               \
  X(S, 0xA30, Uint, MAX_A30)            \
  X(S, 0xA32, Bool, ERR_AND_A32)        \
  X(S, 0xA33, Pad<1>, unused_A33)       \
  X(S, 0xA34, AiredR, RED_1)            \
  X(S, 0xAD8, Int, RAW_I_AD8)           \
  X(S, 0xADA, Int, RAW_I_ADA)           \
  X(S, 0xADC, AiredR, RED_2)
// A row whose offset no longer fits stops the build here. AI_01 starts at 0x034 and takes 112
// bytes (0x70), so OO2_1 must start at 0x0A4; RED_2 starts at 0xADC and its 164 bytes end at
// 0xB80, which is 2944. Growing a block record therefore means moving the offsets after it and
// this size together. The checks see position and size only: changing an Int row to Uint passes
// them but alters the type in the field table. The block records must be declared before this
// line, since their own record_info supplies the nested entries.
QV_RECORD(InstanceData, 2944, QV_INSTANCE_DATA_FIELDS)

}  // namespace qv

// The program body: one cycle over the instance data.
extern "C" void QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(qv::InstanceData* d, EpdbEntry* e);
