// The runtime's initial-value interpreter: a good table is applied, a
// malformed one writes nothing and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "qv32/qvbifoff_host.h"
#include "qv32/runtime_functions.h"

namespace {

// Puts the total length, low byte first and counting its own four bytes, in front of the records:
// {0x00, 0x01} becomes 06 00 00 00 00 01.
std::vector<uint8_t> table(const std::vector<uint8_t>& records) {
  const uint32_t total = static_cast<uint32_t>(records.size() + 4);
  std::vector<uint8_t> t(total);
  for (int i = 0; i < 4; ++i) t[i] = static_cast<uint8_t>(total >> (8 * i));
  std::copy(records.begin(), records.end(), t.begin() + 4);
  return t;
}

// The records write 1 + 2 + 4 + 3 + 256 = 266 bytes, so offset 266 must still hold the 0xCC fill.
// The long run's length is low byte first: 0x00, 0x01 is 256.
TEST(Interpreter, AppliesEveryKindOfRecordAndWritesRuns) {
  std::array<uint8_t, 300> area;
  area.fill(0xCC);
  const auto t = table({0x00, 0x11,                // one byte
                        0x20, 0x22, 0x33,          // two bytes
                        0x40, 0x01, 0x02, 0x03, 0x04,  // four bytes
                        0x02, 0x03, 0x00,          // run of 3 zeros
                        0x04, 0x00, 0x01, 0x7E});  // run of 256 copies of 0x7E
  EXPECT_EQ(QV_fr_init(t.data(), area.data(), 1), 0u);
  const uint8_t head[] = {0x11, 0x22, 0x33, 0x01, 0x02, 0x03, 0x04, 0, 0, 0};
  EXPECT_EQ(std::memcmp(area.data(), head, sizeof head), 0);
  for (int i = 10; i < 266; ++i) ASSERT_EQ(area[i], 0x7E) << i;
  EXPECT_EQ(area[266], 0xCC);
}

struct Malformed {
  const char* name;
  std::vector<uint8_t> bytes;
  uint32_t error;
};

class InterpreterRefuses : public ::testing::TestWithParam<Malformed> {};

// Several tables begin with a good record, and even that one must not reach the area, so a table
// has to be checked to its end before the first write.
TEST_P(InterpreterRefuses, WritesNothing) {
  std::array<uint8_t, 64> area;
  area.fill(0xCC);
  // Only 16 of the 64 bytes are registered, so a short run past the limit would still land inside
  // the array and show up as a changed 0xCC.
  qvbif_register_area(area.data(), 16);
  const Malformed& m = GetParam();
  EXPECT_EQ(QV_fr_init(m.bytes.data(), area.data(), 1), m.error);
  EXPECT_EQ(qvbif_last_error(), m.error);
  for (uint8_t b : area) ASSERT_EQ(b, 0xCC);
  qvbif_register_area(area.data(), 0);
}

// The first case is built by hand because table() cannot give a length below 4. In the others,
// 0x40 needs four bytes and finds two, 0x04 needs two length bytes and a value and finds one byte,
// and the short run ends at 1 + 16 = 17, one past the registered 16.
INSTANTIATE_TEST_SUITE_P(
    Tables, InterpreterRefuses,
    ::testing::Values(
        Malformed{"LengthBelowFour", {3, 0, 0, 0}, QVBIF_E_SHORT},
        Malformed{"UnknownTagAfterGoodRecords", table({0x00, 0x01, 0x99, 0x00}), QVBIF_E_TAG},
        Malformed{"ValuePastTotalLength", table({0x00, 0x01, 0x40, 0x01, 0x02}), QVBIF_E_TRUNCATED},
        Malformed{"RunHeaderPastTotalLength", table({0x04, 0x10}), QVBIF_E_TRUNCATED},
        Malformed{"RunPastRegisteredArea", table({0x00, 0x01, 0x02, 0x10, 0x00}), QVBIF_E_OVERFLOW},
        Malformed{"LongRunPastRegisteredArea", table({0x04, 0xFF, 0xFF, 0x00}), QVBIF_E_OVERFLOW}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Interpreter, NullAddressesAreRefused) {
  uint8_t area[4] = {};
  const auto t = table({0x00, 0x01});
  EXPECT_EQ(QV_fr_init(nullptr, area, 1), QVBIF_E_NULL);
  EXPECT_EQ(QV_fr_init(t.data(), nullptr, 1), QVBIF_E_NULL);
  EXPECT_STRNE(qvbif_error_text(QVBIF_E_NULL), "unknown error");
}

TEST(Interpreter, TableThatFillsTheAreaExactlyIsAccepted) {
  std::array<uint8_t, 16> area{};
  qvbif_register_area(area.data(), 16);
  // A run of 15 zeros and one single byte make exactly 16, so the last byte lands at offset 15.
  const auto t = table({0x02, 0x0F, 0x00, 0x00, 0x09});
  EXPECT_EQ(QV_fr_init(t.data(), area.data(), 0), 0u);
  EXPECT_EQ(area[15], 0x09);
  qvbif_register_area(area.data(), 0);
}

// A destination inside a registered area is checked against the rest of
// that area, not only a destination at its start.
TEST(Interpreter, ADestinationInsideAnAreaIsCheckedAgainstTheAreasEnd) {
  std::array<uint8_t, 32> area;
  area.fill(0xCC);
  qvbif_register_area(area.data(), 16);
  // Twelve copies of 0x5A: the same table is refused at offset 5 and accepted at offset 4, so only
  // the destination decides.
  const auto twelve = table({0x02, 0x0C, 0x5A});
  EXPECT_EQ(QV_fr_init(twelve.data(), area.data() + 5, 1), QVBIF_E_OVERFLOW);  // 5 + 12 > 16
  for (uint8_t b : area) ASSERT_EQ(b, 0xCC);
  EXPECT_EQ(QV_fr_init(twelve.data(), area.data() + 4, 1), QVBIF_OK);  // ends exactly at 16
  EXPECT_EQ(area[15], 0x5A);
  EXPECT_EQ(area[16], 0xCC);
  qvbif_register_area(area.data(), 0);
}

}  // namespace
