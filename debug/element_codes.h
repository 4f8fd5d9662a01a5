// Element codes: one row per program type, block type or operation, with the
// name a debugger shows. Codes are the multiples of 3000 from 804000 to 933000.
#pragma once

#include <cstdint>

namespace qv {

// Each row is expanded twice, into an enumerator and into a table row, so a code and its shown
// name are changed in one place. A new row goes at the end with the next multiple of 3000 (936000
// after NE_INT), and both 44s below rise with it.
#define QV_ELEMENT_CODES(X)                     \
  X(804000, PROGRAM, "QV_PI_Analog-RED")        \
  X(807000, Z_FS06_AI_R, "Z_FS06_AI_R")         \
  X(810000, LE_INT4, "LE INT x4")               \
  X(813000, INT_TO_REAL, "INT_TO_REAL")         \
  X(816000, SEL_BYTE, "SEL BYTE")               \
  X(819000, LT_INT, "LT INT")                   \
  X(822000, ADD_REAL, "ADD REAL")               \
  X(825000, OR_BYTE5, "OR BYTE x5")             \
  X(828000, MUL_REAL, "MUL REAL")               \
  X(831000, SEL_REAL, "SEL REAL")               \
  X(834000, GT_INT, "GT INT")                   \
  X(837000, OR_BOOL3, "OR BOOL x3")             \
  X(840000, EQ_BYTE0, "EQ BYTE 0")              \
  X(843000, EQ_INT, "EQ INT")                   \
  X(846000, SUB_REAL, "SUB REAL")               \
  X(849000, DIV_REAL, "DIV REAL")               \
  X(852000, NOT_BOOL, "NOT BOOL")               \
  X(855000, OR_BOOL, "OR BOOL")                 \
  X(858000, Z_FS01_1oo2_R, "Z_FS01_1oo2_R")     \
  X(861000, TON, "TON")                         \
  X(864000, AND_BOOL, "AND BOOL")               \
  X(867000, GE_REAL, "GE REAL")                 \
  X(870000, GT_REAL, "GT REAL")                 \
  X(873000, OR_BYTE3, "OR BYTE x3")             \
  X(876000, ABS_REAL, "ABS REAL")               \
  X(879000, UINT_TO_INT, "UINT_TO_INT")         \
  X(882000, MAX_UINT, "MAX UINT")               \
  X(885000, Z_FS02_MEDIAN_R, "Z_FS02_MEDIAN_R") \
  X(888000, AND_BOOL3, "AND BOOL x3")           \
  X(891000, BOOL_TO_DINT, "BOOL_TO_DINT")       \
  X(894000, LE_USINT, "LE USINT")               \
  X(897000, LE_DINT, "LE DINT")                 \
  X(900000, LT_REAL, "LT REAL")                 \
  X(903000, OR_BYTE4, "OR BYTE x4")             \
  X(906000, ADD_REAL3, "ADD REAL x3")           \
  X(909000, DINT_TO_REAL, "DINT_TO_REAL")       \
  X(912000, EQ_DINT, "EQ DINT")                 \
  X(915000, BOOL_TO_USINT, "BOOL_TO_USINT")     \
  X(918000, ADD_USINT3, "ADD USINT x3")         \
  X(921000, ADD_DINT3, "ADD DINT x3")           \
  X(924000, Z_FS06_AIRED_R, "Z_FS06_AIRED_R")   \
  X(927000, AND_BOOL4, "AND BOOL x4")           \
  X(930000, SEL_INT, "SEL INT")                 \
  X(933000, NE_INT, "NE INT")

// The enumerator's value is the code itself, so the cast to uint32_t in enter() yields the number
// handed to the breakpoint call. The text is dropped here.
enum class Code : uint32_t {
#define QV_CODE_ENUM(value, id, text) id = value,
  QV_ELEMENT_CODES(QV_CODE_ENUM)
#undef QV_CODE_ENUM
};

struct CodeInfo {
  uint32_t value;
  const char* name;
};

// Rows keep the list's order, so a code's index is (code - 804000) / 3000: TON, 861000, is at
// 57000 / 3000 = 19.
inline constexpr CodeInfo kCodes[] = {
#define QV_CODE_ROW(value, id, text) {value, text},
    QV_ELEMENT_CODES(QV_CODE_ROW)
#undef QV_CODE_ROW
};

// Pins the row count that the loop below relies on: it stops at index 43 and would not look at
// rows added beyond that.
static_assert(sizeof(kCodes) / sizeof(kCodes[0]) == 44);
// Runs at compile time: a gap, a duplicate or two swapped rows stop the build. The last row
// checked is 804000 + 3000 * 43 = 933000.
constexpr bool codes_are_the_multiples_of_3000() {
  for (unsigned i = 0; i < 44; ++i)
    if (kCodes[i].value != 804000 + 3000 * i) return false;
  return true;
}
static_assert(codes_are_the_multiples_of_3000());

}  // namespace qv
