// The program's wiring as data, for tools: which variables the host writes,
// what each program operation reads, and what the caller writes into every
// input of every block instance. The program body (program.cpp) is the code;
// this is its description for the variable map, and a unit test runs the
// body to check that the two agree.
#pragma once

namespace qv::wiring {

// A variable the host writes and the program only reads.
struct HostVariable {
  const char* name;
  const char* meaning;
};

inline constexpr const char* kRawCounts = "raw counts (745 = 4 mA, 3723 = 20 mA)";
inline constexpr const char* kChannelError = "channel error flag (TRUE = the channel reports an error)";

inline constexpr HostVariable kHostVariables[] = {
    {"ERR_01", kChannelError}, {"RAW_02", kRawCounts},   {"ERR_04", kChannelError}, {"RAW_06", kRawCounts},
    {"RAW_08", kRawCounts},    {"ERR_0A", kChannelError}, {"ERR_0B", kChannelError}, {"RAW_0C", kRawCounts},
    {"RAW_0E", kRawCounts},    {"ERR_10", kChannelError}, {"ERR_11", kChannelError}, {"RAW_12", kRawCounts},
    {"RAW_14", kRawCounts},    {"RAW_16", kRawCounts},   {"RAW_18", kRawCounts},    {"ERR_1A", kChannelError},
    {"ERR_1B", kChannelError}, {"ERR_1C", kChannelError}, {"RAW_1E", kRawCounts},   {"RAW_20", kRawCounts},
    {"RAW_24", kRawCounts},    {"ERR_26", kChannelError}, {"ERR_27", kChannelError}, {"ERR_28", kChannelError},
    {"RAW_2A", kRawCounts},    {"RAW_2C", kRawCounts},   {"RAW_2E", kRawCounts},    {"ERR_30", kChannelError},
    {"ALL_NO_SUBST", "TRUE = every analog input block passes its scaled value instead of the substitute value"},
    {"ALL_SOURCE_OK", "FALSE = every analog and redundant input block reports a source error (status 16#04)"},
};

// An operation of the program body: its result variable, the operation as
// the element table names it, and its operands in order.
struct ProgramOperation {
  const char* result;
  const char* operation;
  const char* operands[2];
};

inline constexpr ProgramOperation kProgramOperations[] = {
    {"RAW_I_1B0", "UINT_TO_INT", {"RAW_06"}},
    {"RAW_I_1B2", "UINT_TO_INT", {"RAW_02"}},
    {"MAX_6B6", "MAX UINT", {"RAW_12", "RAW_14"}},
    {"RAW_I_5CC", "UINT_TO_INT", {"MAX_6B6"}},
    {"ERR_AND_6B4", "AND BOOL", {"ERR_1C", "ERR_11"}},
    {"MAX_6B2", "MAX UINT", {"RAW_16", "RAW_18"}},
    {"RAW_I_52C", "UINT_TO_INT", {"MAX_6B2"}},
    {"ERR_AND_6B0", "AND BOOL", {"ERR_1A", "ERR_1B"}},
    {"RAW_I_AD8", "UINT_TO_INT", {"RAW_06"}},
    {"RAW_I_ADA", "UINT_TO_INT", {"RAW_02"}},
    {"RAW_I_6BA", "UINT_TO_INT", {"RAW_12"}},
    {"RAW_I_6B8", "UINT_TO_INT", {"RAW_18"}},
    {"MAX_1B8", "MAX UINT", {"RAW_0C", "RAW_08"}},
    {"RAW_I_1BA", "UINT_TO_INT", {"MAX_1B8"}},
    {"ERR_AND_1B6", "AND BOOL", {"ERR_0B", "ERR_0A"}},
    {"MAX_6BE", "MAX UINT", {"RAW_1E", "RAW_20"}},
    {"RAW_I_6BC", "UINT_TO_INT", {"MAX_6BE"}},
    {"ERR_AND_6C0", "AND BOOL", {"ERR_0B", "ERR_0A"}},
    {"RAW_I_29C", "UINT_TO_INT", {"RAW_06"}},
    {"RAW_I_310", "UINT_TO_INT", {"RAW_02"}},
    {"RAW_I_384", "UINT_TO_INT", {"RAW_0E"}},
    {"RAW_I_734", "UINT_TO_INT", {"RAW_24"}},
    {"MAX_A30", "MAX UINT", {"RAW_2A", "RAW_2C"}},
    {"RAW_I_736", "UINT_TO_INT", {"MAX_A30"}},
    {"ERR_AND_A32", "AND BOOL", {"ERR_26", "ERR_27"}},
    {"RAW_I_738", "UINT_TO_INT", {"RAW_2E"}},
};

// What the caller writes into one input of a block: a variable (by name,
// with "$1".."$6" standing for the instance's own channel sources) or a
// constant of the program with its meaning.
struct Input {
  const char* field;
  const char* source;   // a variable name or $N; null for a constant
  const char* constant; // the constant as written, with its meaning
};

inline constexpr Input kAnalogInputs[] = {
    {"RAW", "$1", nullptr},
    {"CH_ERR", "$2", nullptr},
    {"RAW_LOW", nullptr, "745 raw counts (4 mA)"},
    {"RAW_HIGH", nullptr, "3723 raw counts (20 mA)"},
    {"RAW_MIN", nullptr, "670 raw counts (3.6 mA)"},
    {"RAW_MAX", nullptr, "3909 raw counts (21 mA)"},
    {"VALUE_LOW", nullptr, "0.0 percent"},
    {"VALUE_HIGH", nullptr, "100.0 percent"},
    {"NO_SUBST", "ALL_NO_SUBST", nullptr},
    {"SOURCE_OK", "ALL_SOURCE_OK", nullptr},
    {"SUBST_VALUE", nullptr, "1111.0 (substitute value)"},
};
inline constexpr Input kPairInputs[] = {
    {"VALUE_1", "$1.VALUE", nullptr},
    {"VALID_1", "$1.VALID", nullptr},
    {"VALUE_2", "$2.VALUE", nullptr},
    {"VALID_2", "$2.VALID", nullptr},
    {"DIFF_WARN", nullptr, "0.5 percent"},
    {"DIFF_MAX", nullptr, "1.0 percent"},
    {"DIFF_TIME", nullptr, "T#8s"},
    {"SUBST_VALUE", nullptr, "1111.0 (substitute value)"},
};
inline constexpr Input kMedianInputs[] = {
    {"VALUE_1", "$1.VALUE", nullptr},
    {"VALID_1", "$1.VALID", nullptr},
    {"VALUE_2", "$2.VALUE", nullptr},
    {"VALID_2", "$2.VALID", nullptr},
    {"VALUE_3", "$3.VALUE", nullptr},
    {"VALID_3", "$3.VALID", nullptr},
    {"DIFF_WARN", nullptr, "0.5 percent"},
    {"DIFF_MAX", nullptr, "1.0 percent"},
    {"DIFF_TIME", nullptr, "T#8s"},
    {"SUBST_VALUE", nullptr, "1111.0 (substitute value)"},
};
inline constexpr Input kRedundantInputs[] = {
    {"RAW_1", "$1", nullptr},
    {"CH_ERR_1", "$2", nullptr},
    {"RAW_2", "$3", nullptr},
    {"CH_ERR_2", "$4", nullptr},
    {"RAW_LOW", nullptr, "745 raw counts (4 mA)"},
    {"RAW_HIGH", nullptr, "3723 raw counts (20 mA)"},
    {"RAW_MIN", nullptr, "670 raw counts (3.6 mA)"},
    {"RAW_MAX", nullptr, "3909 raw counts (21 mA)"},
    {"VALUE_LOW", nullptr, "0.0 percent"},
    {"VALUE_HIGH", nullptr, "100.0 percent"},
    {"SOURCE_OK", "ALL_SOURCE_OK", nullptr},
    {"SUBST_VALUE", nullptr, "1111.0 (substitute value)"},
};

struct InputList {
  const Input* inputs;
  unsigned count;
};
template <unsigned N>
constexpr InputList list(const Input (&inputs)[N]) { return {inputs, N}; }

// One block call of the program: the instance, its kind's input rules and
// the instance's channel sources ($1, $2, ...).
struct BlockCall {
  const char* instance;
  InputList inputs;
  const char* sources[6];
};

inline constexpr BlockCall kBlockCalls[] = {
    {"AI_01", list(kAnalogInputs), {"RAW_I_1B0", "ERR_04"}},
    {"AI_02", list(kAnalogInputs), {"RAW_I_1B2", "ERR_01"}},
    {"OO2_1", list(kPairInputs), {"AI_01", "AI_02"}},
    {"AI_08", list(kAnalogInputs), {"RAW_I_5CC", "ERR_AND_6B4"}},
    {"AI_07", list(kAnalogInputs), {"RAW_I_52C", "ERR_AND_6B0"}},
    {"OO2_2", list(kPairInputs), {"AI_08", "AI_07"}},
    {"RED_2", list(kRedundantInputs), {"RAW_I_AD8", "ERR_04", "RAW_I_ADA", "ERR_01"}},
    {"RED_1", list(kRedundantInputs), {"RAW_I_6BA", "ERR_1C", "RAW_I_6B8", "ERR_1B"}},
    {"AI_03", list(kAnalogInputs), {"RAW_I_1BA", "ERR_AND_1B6"}},
    {"AI_09", list(kAnalogInputs), {"RAW_I_6BC", "ERR_AND_6C0"}},
    {"AI_04", list(kAnalogInputs), {"RAW_I_29C", "ERR_04"}},
    {"AI_05", list(kAnalogInputs), {"RAW_I_310", "ERR_01"}},
    {"AI_06", list(kAnalogInputs), {"RAW_I_384", "ERR_10"}},
    {"MED_1", list(kMedianInputs), {"AI_04", "AI_05", "AI_06"}},
    {"AI_12", list(kAnalogInputs), {"RAW_I_734", "ERR_28"}},
    {"AI_11", list(kAnalogInputs), {"RAW_I_736", "ERR_AND_A32"}},
    {"AI_10", list(kAnalogInputs), {"RAW_I_738", "ERR_30"}},
    {"MED_2", list(kMedianInputs), {"AI_12", "AI_11", "AI_10"}},
};

}  // namespace qv::wiring
