// The blocks' outputs as data, for tools: which element result each output
// is copied from (plain or negated, right after that element's Exit) and what
// each bit of a block's status byte means. The block bodies are the code;
// a unit test runs them to check that the copies agree.
#pragma once

namespace qv::outputs {

struct Copy {
  const char* output;
  const char* source;  // the element result it is copied from
  bool negated;
};

struct StatusBit {
  unsigned bit;
  const char* meaning;
  bool invalidates;  // the result is not valid while the bit is set
};

struct BlockOutputs {
  const char* record;  // record type name, as the variable map gives it
  const Copy* copies;
  unsigned copy_count;
  const StatusBit* bits;
  unsigned bit_count;
};

inline constexpr Copy kAnalogCopies[] = {
    {"LOW_OK", "LOW_OK_INT", false}, {"HIGH_OK", "HIGH_OK_INT", false}, {"STATUS", "STATUS_INT", false},
    {"VALID", "VALID_INT", false},   {"VALUE", "VALUE_SEL", false},
};
inline constexpr StatusBit kAnalogBits[] = {
    {0x01, "underrange (RAW < RAW_MIN)", true},
    {0x02, "overrange (RAW > RAW_MAX)", true},
    {0x04, "source not OK (SOURCE_OK FALSE)", true},
    {0x10, "channel error (CH_ERR TRUE)", true},
    {0x80, "parameter error (raw limits out of order or equal)", true},
};

inline constexpr Copy kPairCopies[] = {
    {"STATUS", "STATUS_INT", false}, {"VALID", "VALID_INT", false},
    {"VALUE", "VALUE_SEL", false},   {"NO_WARN", "NO_WARN_INT", false},
};
inline constexpr StatusBit kPairBits[] = {
    {0x04, "a channel is not valid", true},
    {0x08, "discrepancy at or above DIFF_MAX for DIFF_TIME", true},
    {0x80, "parameter error (DIFF_WARN > DIFF_MAX)", true},
};

inline constexpr Copy kMedianCopies[] = {
    {"STATUS", "STATUS_INT", false}, {"VALID", "VALID_INT", false},
    {"VALUE", "VALUE_SEL", false},   {"NO_WARN", "NO_WARN_INT", false},
};
inline constexpr StatusBit kMedianBits[] = {
    {0x02, "only two channels in use (warning, result still valid)", false},
    {0x04, "at most one channel valid, or cross failure", true},
    {0x08, "at most one channel without deviation, or cross failure", true},
    {0x80, "parameter error (DIFF_WARN > DIFF_MAX)", true},
};

inline constexpr Copy kRedundantCopies[] = {
    {"LOW_OK", "UNDER_ANY", true},       {"HIGH_OK", "OVER_ANY", true},   {"CH_STATE", "CH_STATE_INT", false},
    {"ONE_CH_ERR_FREE", "CH_ERR_BOTH", true}, {"VALID", "VALID_INT", false}, {"STATUS", "STATUS_INT", false},
    {"VALUE", "VALUE_SEL", false},       {"ONE_CH_OK", "ONE_CH_OK_INT", false},
};
inline constexpr StatusBit kRedundantBits[] = {
    {0x01, "a raw value below RAW_MIN", true},
    {0x02, "a raw value above RAW_MAX", true},
    {0x04, "source not OK (SOURCE_OK FALSE)", true},
    {0x10, "channel error (CH_ERR_1 or CH_ERR_2 TRUE)", true},
    {0x80, "parameter error (raw limits inconsistent)", true},
};

template <unsigned C, unsigned B>
constexpr BlockOutputs block(const char* record, const Copy (&copies)[C], const StatusBit (&bits)[B]) {
  return {record, copies, C, bits, B};
}

inline constexpr BlockOutputs kBlocks[] = {
    block("AiR", kAnalogCopies, kAnalogBits),
    block("Oo2R", kPairCopies, kPairBits),
    block("MedianR", kMedianCopies, kMedianBits),
    block("AiredR", kRedundantCopies, kRedundantBits),
};

// What every block's VALUE carries.
inline constexpr const char* kValueMeaning = "percent, 0.0 to 100.0 (the substitute value 1111.0 while not valid)";

}  // namespace qv::outputs
