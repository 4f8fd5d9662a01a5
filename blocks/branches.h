// The elements whose outcomes a coverage run tells apart beyond TRUE and
// FALSE, as data: each SEL on REAL with its selector and its two operands,
// and each division whose divisor is checked for zero (a division by a
// constant is not). The block bodies are the code; a unit test runs them to
// check that these tables agree.
#pragma once

namespace qv::branches {

struct Selection {
  const char* record;
  const char* result;
  const char* selector;
  const char* if_true;   // field, or null for the constant 0.0
  const char* if_false;  // field, or null for the constant 0.0
};

inline constexpr Selection kSelections[] = {
    {"AiR", "VALUE_SEL", "USE_SCALED", "SCALED", "SUBST_VALUE"},
    {"Oo2R", "VALUE_SEL", "VALID_INT", "AVERAGE", "SUBST_VALUE"},
    {"MedianR", "MAX_12", "LT_12", "VALUE_2", "VALUE_1"},
    {"MedianR", "MIN_12", "GT_12", "VALUE_2", "VALUE_1"},
    {"MedianR", "HIGH_3", "LT_MIN_3", "VALUE_3", "MIN_12"},
    {"MedianR", "MEDIAN", "GT_MAX_HIGH", "HIGH_3", "MAX_12"},
    {"MedianR", "TERM_2", "USE_2", "VALUE_2", nullptr},
    {"MedianR", "TERM_1", "USE_1", "VALUE_1", nullptr},
    {"MedianR", "TERM_3", "USE_3", "VALUE_3", nullptr},
    {"MedianR", "RESULT", "USED_LE2", "AVERAGE", "MEDIAN"},
    {"MedianR", "VALUE_SEL", "VALID_INT", "RESULT", "SUBST_VALUE"},
    {"AiredR", "SCALED", "FAULT_1", "SCALED_2", "SCALED_1"},
    {"AiredR", "VALUE_SEL", "USE_SCALED", "SCALED", "SUBST_VALUE"},
};

struct CheckedDivision {
  const char* record;
  const char* result;
  const char* divisor;
};

inline constexpr CheckedDivision kCheckedDivisions[] = {
    {"AiR", "QUOTIENT", "RAW_SPAN"},
    {"MedianR", "AVERAGE", "N_USED_R"},
    {"AiredR", "QUOTIENT_1", "RAW_SPAN_1"},
    {"AiredR", "QUOTIENT_2", "RAW_SPAN_2"},
};

}  // namespace qv::branches
