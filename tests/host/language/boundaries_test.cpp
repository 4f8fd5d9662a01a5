// Conditions and values exactly on their edges: a value on a tolerance and
// the next float past it, every operator on equal and neighbouring values,
// each type's range ends, and the text a user reads for each type.
#include <bit>
#include <cmath>
#include <map>

#include "condition.h"
#include "host_fixture.h"
#include "values.h"

namespace qvtest {
namespace {

using qvsim::Value;
using qvsim::VarType;

// Widens the 32-bit pattern of a float to the raw form the cases use, with the upper 32 bits zero:
// 1.5f gives 0x3FC00000.
uint64_t bits_of(float f) { return std::bit_cast<uint32_t>(f); }
// Steps to the adjacent representable float, so nothing lies between an edge and the value tested
// past it. The step depends on size: above(1.5f) is about 1.5000001.
float above(float f) { return std::nextafter(f, INFINITY); }
float below(float f) { return std::nextafter(f, -INFINITY); }

// Splits at single spaces, the word list parse_condition expects. Two spaces in a row would give
// an empty word, so the case texts use one; a trailing space adds no word.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  for (size_t a = 0, b; a < text.size(); a = b + 1) {
    b = text.find(' ', a);
    // The last word has no space after it. Left at npos, b + 1 would wrap to 0 and the loop would
    // start again from the first word without end.
    if (b == std::string::npos) b = text.size();
    words.push_back(text.substr(a, b - a));
  }
  return words;
}

// Judges a condition with each named variable reading the given raw value.
class Judge : public Host {
 protected:
  ::testing::AssertionResult holds(const std::string& text, const std::map<std::string, uint64_t>& raw) const {
    // Parses the whole text as one condition and evaluates it against the raw map. A refused text
    // gives a failure that carries the parser's error, so a mistyped case can be told from a
    // condition that is false.
    const auto words = words_of(text);
    std::string error;
    const auto cond = qvsim::parse_condition(words, 0, words.size(), map(), error);
    if (!cond) return ::testing::AssertionFailure() << text << ": refused: " << error;
    // The type comes from the variable itself and the case supplies the bits alone, so a raw value
    // must already be in the form of that variable's type.
    const qvsim::Reader read = [&](const qvsim::Variable& v) {
      const auto it = raw.find(v.name);
      // Throws instead of assuming zero; otherwise a case with a misspelt name could pass on a
      // value nobody gave it.
      if (it == raw.end()) throw std::runtime_error("the case gives no value for " + v.name);
      return Value{v.type, it->second};
    };
    // The qualification is needed: inside this class a plain holds would find the member function.
    if (qvsim::holds(*cond, read)) return ::testing::AssertionSuccess() << text;
    return ::testing::AssertionFailure() << text;
  }
};

// The expected answers of one operator. The variable stands on the left and the operand on the
// right, so "<" is true just for the value below.
struct OrderingCase {
  const char* op;
  bool below, equal, above;  // for a value just below, equal to and just above the operand
};
constexpr OrderingCase kOrderings[] = {
    {"==", false, true, false}, {"!=", true, false, true}, {"<", true, false, false},
    {"<=", true, true, false},  {">", false, false, true}, {">=", false, true, true},
};

// Crosses seven typed variables with six operators and three values, 126 checks in all, so a type
// that is compared with the wrong signedness or width shows up under some operator.
TEST_F(Judge, EveryOperatorOnTheValueAndItsNeighboursInEachType) {
  struct Typed {
    const char* name;
    const char* operand;
    // Raw values, ordered as the type orders them and not as unsigned numbers. For the INT operand
    // -1, below is 0xFFFE (-2) and above is 0. For TIME, 8 s at 1193182 ticks a second is 9545456.
    uint64_t below, equal, above;
  };
  const Typed types[] = {
      {"AI_01.VALUE", "2.0", bits_of(below(2.0f)), bits_of(2.0f), bits_of(above(2.0f))},
      {"OO2_1.DIFF_TIME", "8s", 9545455, 9545456, 9545457},
      {"AI_03.RAW", "-1", 0xFFFE, 0xFFFF, 0},                       // INT: signed
      {"RAW_06", "32768", 0x7FFF, 0x8000, 0x8001},                   // UINT: unsigned
      {"OO2_1.STATUS", "16#80", 0x7F, 0x80, 0x81},                   // BYTE
      {"MED_1.USE_2_N", "-1", 0xFFFFFFFE, 0xFFFFFFFF, 0},            // DINT: signed
      {"MED_1.VALID_1_N", "128", 127, 128, 129},                     // USINT
  };
  for (const Typed& t : types)
    for (const OrderingCase& o : kOrderings) {
      const std::string text = std::string(t.name) + " " + o.op + " " + t.operand;
      // Converting to bool keeps the verdict alone, so that false can be the expected answer.
      EXPECT_EQ(bool(holds(text, {{t.name, t.below}})), o.below) << text << " just below";
      EXPECT_EQ(bool(holds(text, {{t.name, t.equal}})), o.equal) << text << " equal";
      EXPECT_EQ(bool(holds(text, {{t.name, t.above}})), o.above) << text << " just above";
    }
}

// Both sides of each edge are tried, since a comparison that wrongly excludes the edge and one
// that reaches too far fail on different cases.
TEST_F(Judge, AToleranceIncludesItsEdgeAndNothingPastIt) {
  const float nan = std::nanf("");
  struct Case {
    const char* text;
    // The raw value of the variable named in text: a float's bits for AI_01.VALUE, a tick count
    // for OO2_1.DIFF_TIME.
    uint64_t x;
    bool holds;
  };
  // 0.5, 1.0 and 1.5 are exact in binary, so 1.5 lies exactly 0.5 from 1.0 and the next float lies
  // past it. Infinity needs care: inf minus inf is NaN, so a distance alone cannot show that two
  // equal infinities match, and a finite tolerance must not make inf match -inf. A written nan
  // matches a NaN of either sign.
  const Case cases[] = {
      {"AI_01.VALUE == 1.0 tolerance 0.5", bits_of(1.5f), true},
      {"AI_01.VALUE == 1.0 tolerance 0.5", bits_of(above(1.5f)), false},
      {"AI_01.VALUE == 1.0 tolerance 0.5", bits_of(0.5f), true},
      {"AI_01.VALUE == 1.0 tolerance 0.5", bits_of(below(0.5f)), false},
      {"AI_01.VALUE != 1.0 tolerance 0.5", bits_of(1.5f), false},
      {"AI_01.VALUE != 1.0 tolerance 0.5", bits_of(above(1.5f)), true},
      {"AI_01.VALUE != 1.0 tolerance 0.5", bits_of(nan), true},  // NaN is near nothing
      {"AI_01.VALUE == 1.0 tolerance 0", bits_of(1.0f), true},
      {"AI_01.VALUE == 1.0 tolerance 0", bits_of(above(1.0f)), false},
      {"AI_01.VALUE == 0.0 tolerance 0", bits_of(-0.0f), true},
      {"AI_01.VALUE == inf tolerance 0", bits_of(INFINITY), true},
      {"AI_01.VALUE != inf tolerance 1e30", bits_of(INFINITY), false},
      {"AI_01.VALUE == -inf tolerance 1e30", bits_of(INFINITY), false},
      {"AI_01.VALUE != nan tolerance 1", bits_of(1.0f), true},
      {"AI_01.VALUE < 0.0", bits_of(-0.0f), false},  // -0.0 is 0.0 in every ordering
      {"AI_01.VALUE >= 0.0", bits_of(-0.0f), true},
      {"AI_01.VALUE > nan", bits_of(INFINITY), false},
      {"AI_01.VALUE != nan", bits_of(-nan), false},
      {"AI_01.VALUE bits 0x80000000", bits_of(0.0f), false},
      {"AI_01.VALUE bits 0x7FC00000", bits_of(nan), true},
      // TIME: a tolerance as a duration (10 us is 11.93 ticks) or plain seconds (1 ms is 1193.18 ticks).
      {"OO2_1.DIFF_TIME == 8s tolerance 10us", 9545456 + 11, true},
      {"OO2_1.DIFF_TIME == 8s tolerance 10us", 9545456 + 12, false},
      {"OO2_1.DIFF_TIME == 8s tolerance 10us", 9545456 - 11, true},
      {"OO2_1.DIFF_TIME == 8s tolerance 10us", 9545456 - 12, false},
      {"OO2_1.DIFF_TIME != 8s tolerance 10us", 9545456 - 12, true},
      {"OO2_1.DIFF_TIME == 8s tolerance 0.001", 9545456 - 1193, true},
      {"OO2_1.DIFF_TIME == 8s tolerance 0.001", 9545456 - 1194, false},
      {"OO2_1.DIFF_TIME < 0s", static_cast<uint64_t>(-1), true},  // TIME is signed
  };
  for (const Case& c : cases) {
    // The first letter of the text tells which variable the case reads. A case on a third variable
    // needs a change here, or the reader throws because it has no value for that name.
    const char* name = c.text[0] == 'A' ? "AI_01.VALUE" : "OO2_1.DIFF_TIME";
    EXPECT_EQ(bool(holds(c.text, {{name, c.x}})), c.holds) << c.text << " with raw 0x" << std::hex << c.x;
  }
}

TEST_F(Judge, TwoVariablesCompareByTheProgramsRules) {
  // The raw bits of a quiet NaN, given to both variables, so the patterns are identical and the
  // values still compare unequal.
  const uint64_t nan = 0x7FC00000;
  // Two NaNs are not equal: only a written nan tests for NaN.
  EXPECT_FALSE(holds("AI_01.VALUE == AI_02.VALUE", {{"AI_01.VALUE", nan}, {"AI_02.VALUE", nan}}));
  EXPECT_TRUE(holds("AI_01.VALUE != AI_02.VALUE", {{"AI_01.VALUE", nan}, {"AI_02.VALUE", nan}}));
  // The two zeros differ in their sign bit, so this holds only if REAL values are compared as
  // numbers and not as bits.
  EXPECT_TRUE(holds("AI_01.VALUE == AI_02.VALUE", {{"AI_01.VALUE", bits_of(-0.0f)}, {"AI_02.VALUE", 0}}));
  EXPECT_TRUE(holds("AI_01.VALUE == AI_02.VALUE tolerance 0.25",
                    {{"AI_01.VALUE", bits_of(1.25f)}, {"AI_02.VALUE", bits_of(1.0f)}}));
  // One float past 1.25, the distance from 1.0 is just over 0.25; the case before it sits exactly
  // on the edge.
  EXPECT_FALSE(holds("AI_01.VALUE == AI_02.VALUE tolerance 0.25",
                     {{"AI_01.VALUE", bits_of(above(1.25f))}, {"AI_02.VALUE", bits_of(1.0f)}}));
  // A REAL against a whole number: the float's exact value.
  EXPECT_TRUE(holds("AI_01.VALUE == RAW_06", {{"AI_01.VALUE", bits_of(2234.0f)}, {"RAW_06", 2234}}));
  // Floats near 2234 are 1/4096 apart, so 2234.0002f is stored as about 2234.00024, the first
  // float above 2234. Rounding it to a whole number before comparing would lose the difference.
  EXPECT_TRUE(holds("AI_01.VALUE > RAW_06", {{"AI_01.VALUE", bits_of(2234.0002f)}, {"RAW_06", 2234}}));
  // Stored as about 2234.50049, two float steps past the edge at 2234.5, which the next case shows
  // to be included.
  EXPECT_FALSE(holds("AI_01.VALUE == RAW_06 tolerance 0.5", {{"AI_01.VALUE", bits_of(2234.5005f)}, {"RAW_06", 2234}}));
  EXPECT_TRUE(holds("AI_01.VALUE == RAW_06 tolerance 0.5", {{"AI_01.VALUE", bits_of(2234.5f)}, {"RAW_06", 2234}}));
  // The lower side: about 2233.49976 is just over 0.5 below 2234, so the values count as
  // different.
  EXPECT_TRUE(holds("AI_01.VALUE != RAW_06 tolerance 0.5", {{"AI_01.VALUE", bits_of(2233.4998f)}, {"RAW_06", 2234}}));
  // A TIME against another type: its value in seconds.
  EXPECT_TRUE(holds("OO2_1.DIFF_TIME == AI_01.VALUE", {{"OO2_1.DIFF_TIME", 9545456}, {"AI_01.VALUE", bits_of(8.0f)}}));
  // One tick short of 8 s is about 0.84 microseconds less, and the comparison must still see it.
  EXPECT_TRUE(holds("OO2_1.DIFF_TIME < AI_01.VALUE", {{"OO2_1.DIFF_TIME", 9545455}, {"AI_01.VALUE", bits_of(8.0f)}}));
  // Here the TIME is the right operand, so the conversion to seconds has to work on that side too.
  EXPECT_TRUE(holds("AI_01.VALUE > OO2_1.DIFF_TIME", {{"OO2_1.DIFF_TIME", 9545456}, {"AI_01.VALUE", bits_of(8.5f)}}));
}

TEST_F(Judge, AndBindsTighterThanOrInEveryCombination) {
  // Truth tables by hand: A or B and C is A or (B and C); A and B or C is (A and B) or C.
  const bool or_and[8] = {false, false, false, true, true, true, true, true};
  // The index is A, B, C read as a binary number. At k = 1 only C is true and the answer is true;
  // if "or" bound tighter, A and (B or C) would be false.
  const bool and_or[8] = {false, true, false, true, false, true, true, true};
  for (unsigned k = 0; k < 8; ++k) {
    // Unpacks k with A as the highest bit: k = 5 gives A = 1, B = 0, C = 1. This order must match
    // the tables above.
    const std::map<std::string, uint64_t> raw{{"ERR_01", (k >> 2) & 1}, {"ERR_04", (k >> 1) & 1}, {"ERR_0A", k & 1}};
    EXPECT_EQ(bool(holds("ERR_01 == TRUE or ERR_04 == TRUE and ERR_0A == TRUE", raw)), or_and[k]) << "A B C = " << k;
    EXPECT_EQ(bool(holds("ERR_01 == TRUE and ERR_04 == TRUE or ERR_0A == TRUE", raw)), and_or[k]) << "A B C = " << k;
  }
  // A later comparison of a group that failed early is still a group of its own.
  EXPECT_TRUE(holds("ERR_01 == TRUE and ERR_04 == TRUE or ERR_0A == TRUE and ERR_01 == FALSE",
                    {{"ERR_01", 0}, {"ERR_04", 1}, {"ERR_0A", 1}}));
}

// A limit that cannot be honoured must be refused when the condition is parsed, with a message
// that says why.
TEST_F(Judge, ToleranceAndBitPatternsOutsideTheirRangeAreRefused) {
  // The condition and a fragment its error must contain. The bit patterns are one past the largest
  // of their size: 0x100 is 256, while one byte ends at 255.
  const std::pair<const char*, const char*> cases[] = {
      {"AI_01.VALUE == 1.0 tolerance -0.5", "is not a tolerance"},
      {"AI_01.VALUE == 1.0 tolerance nan", "is not a tolerance"},
      {"AI_01.VALUE == 1.0 tolerance inf", "is not a tolerance"},
      {"AI_01.VALUE == 1.0 tolerance 1ms", "is not a tolerance"},  // a duration is for TIME
      {"OO2_1.DIFF_TIME == 8s tolerance soon", "is not a tolerance"},
      {"AI_01.VALUE == 1.0 tolerance", "'tolerance' needs a value"},
      {"OO2_1.DIFF_TIME > 8s tolerance 1ms", "a tolerance applies to == and != only; > compares exactly"},
      {"AI_01.VALUE == abc", "'abc' is not a REAL number for AI_01.VALUE"},
      {"OO2_1.STATUS bits 0x100", "is not a bit pattern of 1 bytes"},
      {"RAW_06 bits 0x10000", "is not a bit pattern of 2 bytes"},
      {"AI_01.VALUE bits 0x100000000", "is not a bit pattern of 4 bytes"},
      {"OO2_1.STATUS bits -1", "is not a bit pattern"},
      {"OO2_1.DIFF_TIME bits 0x10000000000000000", "is not a bit pattern of 8 bytes"},
      {"OO2_1.DIFF_TIME bits -1", "is not a bit pattern of 8 bytes"},
      {"AI_01.VALUE ==", "expected a comparison"},
  };
  for (const auto& [text, says] : cases) {
    const auto words = words_of(text);
    // Declared inside the loop, so a message left by the previous case cannot satisfy this one.
    std::string error;
    EXPECT_FALSE(qvsim::parse_condition(words, 0, words.size(), map(), error)) << text;
    // Checks the reason as well as the refusal; a text refused for something else, such as an
    // unknown name, would otherwise pass.
    EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
  }
  // The largest pattern of each size is taken.
  EXPECT_TRUE(holds("OO2_1.STATUS bits 0xFF", {{"OO2_1.STATUS", 0xFF}}));
  EXPECT_TRUE(holds("RAW_06 bits 0xFFFF", {{"RAW_06", 0xFFFF}}));
  // Read as a REAL this pattern is a NaN, yet it matches, because "bits" compares patterns and not
  // numbers.
  EXPECT_TRUE(holds("AI_01.VALUE bits 0xFFFFFFFF", {{"AI_01.VALUE", 0xFFFFFFFF}}));
}

// A bit pattern takes every bit of its variable: all 64 of a TIME (the bits of
// a negative tick count too), and not one more.
TEST_F(Judge, AnEightBytePatternTakesAllSixtyFourBits) {
  // As a signed tick count this pattern is -1.
  EXPECT_TRUE(holds("OO2_1.DIFF_TIME bits 0xFFFFFFFFFFFFFFFF", {{"OO2_1.DIFF_TIME", ~0ull}}));
  // Only bits 62 and 0 are set. A double has 53 significant bits and would round this to
  // 0x4000000000000000, so a pattern that passed through one would fail here or in the next check.
  EXPECT_TRUE(holds("OO2_1.DIFF_TIME bits 0x4000000000000001", {{"OO2_1.DIFF_TIME", 0x4000000000000001ull}}));
  EXPECT_FALSE(holds("OO2_1.DIFF_TIME bits 0x4000000000000001", {{"OO2_1.DIFF_TIME", 0x4000000000000000ull}}));
}

// A sentinel no accepted case expects. A plain -1 would not do, because negative counts such as -5
// are valid results for TIME.
constexpr int64_t kRefused = INT64_MIN;

// One literal, the type it is read as, and the raw value it must give. Narrow negative values are
// written as the pattern in the type's own width: INT -1 is 0xFFFF.
struct ValueCase {
  VarType type;
  const char* text;
  int64_t raw;  // kRefused: refused
};

// Range ends come in pairs, the last value taken and the first one refused, such as 65535 and
// 65536 for UINT.
TEST(Values, EachTypeTakesItsWholeRangeAndNothingPastIt) {
  // Some less obvious rows: BOOL takes a byte written with a base but not a plain 2; 1e-46 is too
  // small for a float and becomes 0, while 3.5e38 is too large and is refused. For TIME, 1s is
  // exactly 1193182 ticks, but 100ms would be 119318.2, not a whole count.
  const ValueCase cases[] = {
      {VarType::Int, "-32768", 0x8000},       {VarType::Int, "-32769", kRefused},      {VarType::Int, "32767", 0x7FFF},
      {VarType::Int, "32768", kRefused},            {VarType::Int, "-1", 0xFFFF},      {VarType::Uint, "0", 0},
      {VarType::Uint, "-1", kRefused},              {VarType::Uint, "65535", 0xFFFF},  {VarType::Uint, "65536", kRefused},
      {VarType::Uint, "16#FFFF", 0xFFFF},     {VarType::Uint, "2#101", 5},       {VarType::Uint, "1_000", 1000},
      {VarType::Uint, "16#", kRefused},             {VarType::Uint, "12a", kRefused},        {VarType::Byte, "255", 0xFF},
      {VarType::Byte, "256", kRefused},             {VarType::Byte, "0x08", 8},        {VarType::Byte, "-1", kRefused},
      {VarType::Usint, "255", 0xFF},          {VarType::Usint, "256", kRefused},       {VarType::Dint, "-2147483648", 0x80000000},
      {VarType::Dint, "-2147483649", kRefused},     {VarType::Dint, "2147483647", 0x7FFFFFFF},
      {VarType::Dint, "2147483648", kRefused},      {VarType::Bool, "TRUE", 1},        {VarType::Bool, "false", 0},
      {VarType::Bool, "16#FF", 0xFF},         {VarType::Bool, "16#100", kRefused},     {VarType::Bool, "0x00", 0},
      {VarType::Bool, "2", kRefused},               {VarType::Real, "3.4028235e38", 0x7F7FFFFF},
      {VarType::Real, "3.5e38", kRefused},          {VarType::Real, "-3.5e38", kRefused},    {VarType::Real, "1e-46", 0},
      {VarType::Real, "-0.0", 0x80000000},    {VarType::Real, "-nan", 0xFFC00000}, {VarType::Real, "-inf", 0xFF800000},
      {VarType::Real, "+1.5", 0x3FC00000},    {VarType::Real, "1.5x", kRefused},       {VarType::Real, "", kRefused},
      {VarType::Time, "1s", 1193182},         {VarType::Time, "-1s", -1193182},  {VarType::Time, "0ticks", 0},
      {VarType::Time, "-5ticks", -5},         {VarType::Time, "100ms", kRefused},      {VarType::Time, "ticks", kRefused},
  };
  for (const ValueCase& c : cases) {
    std::string error;
    const auto v = qvsim::parse_value(c.text, c.type, error);
    const std::string what = std::string(qvsim::type_name(c.type)) + " '" + c.text + "'";
    if (c.raw == kRefused) {
      EXPECT_FALSE(v) << what << " was taken";
      // A refusal must also leave a message for the user.
      EXPECT_FALSE(error.empty()) << what;
    } else {
      // Stops the test on a refusal, since the next check dereferences v.
      ASSERT_TRUE(v) << what << ": " << error;
      // TIME is compared in all 64 bits, the other types in the low 32. An INT -1 that came back
      // sign-extended as 0xFFFFFFFF would still fail against 0xFFFF.
      EXPECT_EQ(v->raw & (c.type == VarType::Time ? ~0ull : 0xFFFFFFFFull),
                static_cast<uint64_t>(c.raw) & (c.type == VarType::Time ? ~0ull : 0xFFFFFFFFull)) << what;
    }
  }
  std::string error;
  qvsim::parse_value("32768", VarType::Int, error);
  EXPECT_NE(error.find("'32768' is out of range for INT (-32768 to 32767)"), std::string::npos) << error;
}

TEST(Values, EachTypeIsShownAsItsUserWritesIt) {
  // Text that would hide something adds the raw value: a BOOL byte of 2 reads as TRUE but shows
  // its byte, and 119318 ticks is 0.09999983 s, so the rounded seconds are followed by the tick
  // count. A REAL prints briefly, 0.1 and not 0.100000001, and a NaN loses its sign.
  const std::pair<Value, const char*> cases[] = {
      {{VarType::Bool, 0}, "FALSE"},
      {{VarType::Bool, 1}, "TRUE"},
      {{VarType::Bool, 2}, "TRUE (byte 16#02)"},
      {{VarType::Byte, 8}, "16#08"},
      {{VarType::Byte, 0xFF}, "16#FF"},
      {{VarType::Int, 0xFFFF}, "-1"},
      {{VarType::Int, 0x8000}, "-32768"},
      {{VarType::Uint, 0xFFFF}, "65535"},
      {{VarType::Usint, 0xFF}, "255"},
      {{VarType::Dint, 0x80000000}, "-2147483648"},
      {{VarType::Real, bits_of(0.1f)}, "0.1"},
      {{VarType::Real, bits_of(-0.0f)}, "-0"},
      {{VarType::Real, 0xFFC00000}, "nan"},
      {{VarType::Real, bits_of(-INFINITY)}, "-inf"},
      {{VarType::Time, 1193182}, "1s"},
      {{VarType::Time, static_cast<uint64_t>(-1193182)}, "-1s"},
      {{VarType::Time, 0}, "0s"},
      {{VarType::Time, 119318}, "0.0999998s (119318 ticks)"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(qvsim::format_value(v), text) << qvsim::type_name(v.type);
}

TEST(Values, DurationsAndTimesAreWrittenToTheNanosecond) {
  // Below one second the text is a whole number of the largest unit that fits exactly: 1500000 ns
  // is 1500us, not 1.5ms. From one second up it is decimal seconds without trailing zeros.
  const std::pair<int64_t, const char*> durations[] = {
      {0, "0s"},           {1'000'000'000, "1s"},   {999'999'999, "999999999ns"}, {7'900'000'000, "7.9s"},
      {1'500'000, "1500us"}, {100'000'000, "100ms"}, {-100'000'000, "-100ms"},     {1'000'000'001, "1.000000001s"},
  };
  for (const auto& [ns, text] : durations) EXPECT_EQ(qvsim::format_duration(ns), text) << ns;
  // Three decimals when the value is a whole number of milliseconds, nine otherwise, so no
  // nanoseconds are dropped.
  const std::pair<int64_t, const char*> seconds[] = {
      {0, "0.000 s"}, {8'000'000'000, "8.000 s"}, {2'000'000, "0.002 s"}, {1'500'000, "0.001500000 s"},
      {61'001'000'000, "61.001 s"},
  };
  for (const auto& [ns, text] : seconds) EXPECT_EQ(qvsim::format_seconds(ns), text) << ns;
  // Ticks are the floor of the exact count, on both sides of zero.
  const std::pair<int64_t, int64_t> ticks[] = {
      {1'000'000'000, 1193182}, {999'999'999, 1193181}, {838, 0}, {839, 1}, {-1, -1}, {-1'000'000'000, -1193182},
  };
  // One tick is about 838.1 ns, so 838 gives 0 and 839 gives 1. For -1 ns the floor is -1, where
  // integer division would truncate to 0.
  for (const auto& [ns, t] : ticks) EXPECT_EQ(qvsim::ticks_for_ns(ns), t) << ns;
  // Parts add up, so 1s1s is two seconds. A tenth of a nanosecond cannot be stored and is refused,
  // as is 9223372037s, which exceeds the 64-bit limit of about 9223372036.85 s.
  const std::pair<const char*, int64_t> literals[] = {
      {"1.000000001s", 1'000'000'001}, {"1.0000000001s", -1}, {"1s1s", 2'000'000'000}, {"1_000ms", 1'000'000'000},
      {"9223372036s", 9'223'372'036'000'000'000}, {"9223372037s", -1}, {"1.5ms", 1'500'000}, {"1x", -1},
  };
  // No literal in the table is negative, so -1 can stand for a refusal.
  for (const auto& [text, ns] : literals) EXPECT_EQ(qvsim::parse_duration_ns(text).value_or(-1), ns) << text;
}

}  // namespace
}  // namespace qvtest
