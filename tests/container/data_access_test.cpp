// The container's queries and data-access exports, called as a host calls them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "qv32/exports.h"

namespace {

// Checks the container's queries and data exports against its single entry record, fetched anew by
// this helper at each use. The tests share that record's live instance area of 2944 bytes, so a
// test that writes there puts the old bytes back or leaves zeros. An address with an entry is an
// offset into the area; one with a null entry is a plain address. Status 0x21 refuses a bad start
// or a null argument, 0x22 a length that runs past the end.
EpdbEntry* entry() { return occ_queryEP(0); }

TEST(Queries, OneEntryPointNoTasksVersionAndTimeBase) {
  EXPECT_EQ(occ_queryEPAnz(), 1u);
  ASSERT_NE(occ_queryEP(0), nullptr);
  EXPECT_EQ(occ_queryEP(1), nullptr);
  EXPECT_EQ(occ_queryEP(0xFFFFFFFF), nullptr);
  EXPECT_EQ(occ_queryTASKAnz(), 0u);
  EXPECT_EQ(occ_queryTASK(0), nullptr);
  EXPECT_EQ(occ_queryTASK(7), nullptr);
  const CfwVersion v = occ_queryCFWVersion();
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 0u);
  EXPECT_STREQ(v.text, "CFG FW 1.0");
  EXPECT_EQ(occ_queryTimeFreq(), 1193182u);
  EXPECT_EQ(occ_mapDataAddress(0, 0), 0x42u);
  EXPECT_EQ(occ_mapDataAddress(0x1234, 0xFFFFFFFF), 0x42u);
}

TEST(Queries, EntryRecordAsTheHostReadsIt) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(entry());
  // Reads the record by fixed byte offsets instead of members, so a moved field fails here. The
  // words are cast back to pointers below, which needs 32-bit addresses.
  auto word = [&](uint32_t off) {
    uint32_t w;
    std::memcpy(&w, bytes + off, 4);
    return w;
  };
  EXPECT_EQ(word(0x00), 108u);
  EXPECT_STREQ(reinterpret_cast<const char*>(word(0x04)), "QV_PI_Analog-RED");
  EXPECT_NE(word(0x0C), 0u);  // epFunction
  EXPECT_EQ(word(0x18), reinterpret_cast<uintptr_t>(&QV_fr_CallInitFunc));
  EXPECT_NE(word(0x28), 0u);
  EXPECT_EQ(word(0x2C), 2944u);
  // Two steps lead to the table: the word at 0x30 points to an array, whose first element is the
  // address of the table itself.
  const auto* cced = reinterpret_cast<const uint32_t*>(word(0x30));
  ASSERT_NE(cced, nullptr);
  uint32_t total;
  std::memcpy(&total, reinterpret_cast<const void*>(cced[0]), 4);
  EXPECT_EQ(total, 510u);  // the initial-value table's length word
  for (uint32_t off : {0x10u, 0x14u, 0x1Cu, 0x20u, 0x24u, 0x5Cu, 0x60u, 0x64u, 0x68u}) EXPECT_EQ(word(off), 0u) << off;
  for (uint32_t off = 0x34; off <= 0x58; off += 4) EXPECT_EQ(word(off), 0u) << off;
}

// The status is expected from both the read and the write. A case with status 0 must keep its
// length within the test's 8-byte buffer.
struct RangeCase {
  const char* name;
  uint32_t offset;
  uint32_t length;
  uint32_t status;
};

class DataRange : public ::testing::TestWithParam<RangeCase> {};

// Reads and writes give the same status for the same range, and copy nothing
// unless it is 0.
TEST_P(DataRange, StatusAndNothingCopiedOnFailure) {
  const RangeCase& c = GetParam();
  const DataAddress address{entry(), c.offset};
  std::array<uint8_t, 8> buffer;
  buffer.fill(0xA5);
  auto* area = static_cast<uint8_t*>(entry()->instanceData);
  // Saves offsets 2936 to 2943, the bytes that the accepted cases at the end of the area write to.
  const std::array<uint8_t, 8> before_area = [&] {
    std::array<uint8_t, 8> b{};
    std::memcpy(b.data(), area + 2936, 8);
    return b;
  }();
  EXPECT_EQ(occ_getData(&address, buffer.data(), c.length), c.status);
  if (c.status != 0) {
    for (uint8_t b : buffer) EXPECT_EQ(b, 0xA5);
  }
  // After a successful read this writes the same bytes back; after a refused one the buffer still
  // holds 0xA5, so a stray write near the end shows in the comparison.
  EXPECT_EQ(occ_setData(&address, buffer.data(), c.length), c.status);
  if (c.status != 0) {
    EXPECT_EQ(std::memcmp(area + 2936, before_area.data(), 8), 0);
  }
  std::memcpy(area + 2936, before_area.data(), 8);
}

// The area ends at 2944: 2940 + 5 = 2945 is one too far, and offset 2944 is refused even for
// length 0. In the last case 8 + 0xFFFFFFFC wraps to 4 in 32 bits, so a check on the plain sum
// would let it through.
INSTANTIATE_TEST_SUITE_P(
    Container, DataRange,
    ::testing::Values(RangeCase{"LastByte", 2943, 1, 0}, RangeCase{"EndsExactlyAtTheEnd", 2940, 4, 0},
                      RangeCase{"OneBytePastTheEnd", 2940, 5, 0x22}, RangeCase{"LengthZeroInside", 100, 0, 0},
                      RangeCase{"OffsetAtSizeLengthZero", 2944, 0, 0x21},
                      RangeCase{"OffsetFarBeyond", 0xFFFFFFFF, 1, 0x21},
                      RangeCase{"HugeLength", 0, 0xFFFFFFFF, 0x22}, RangeCase{"LengthWrapsOffset", 8, 0xFFFFFFFC, 0x22}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataAccess, PointerResolvesInsideTheAreaOnly) {
  const DataAddress last{entry(), 2943};
  const DataAddress end{entry(), 2944};
  EXPECT_EQ(occ_getDataPointer(&last), static_cast<uint8_t*>(entry()->instanceData) + 2943);
  EXPECT_EQ(occ_getDataPointer(&end), nullptr);
}

TEST(DataAccess, AbsoluteAddressesAreUsedAsTheyStand) {
  uint32_t word = 0x11223344;
  const DataAddress absolute{nullptr, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&word))};
  EXPECT_EQ(occ_getDataPointer(&absolute), &word);
  uint32_t copy = 0;
  EXPECT_EQ(occ_getData(&absolute, &copy, 4), 0u);
  EXPECT_EQ(copy, 0x11223344u);
  const DataAddress zero{nullptr, 0};
  EXPECT_EQ(occ_getDataPointer(&zero), nullptr);
  EXPECT_EQ(occ_getData(&zero, &copy, 4), 0x21u);
  EXPECT_EQ(occ_setData(&zero, &copy, 4), 0x21u);
}

TEST(DataAccess, WriteThenReadRoundTrip) {
  const DataAddress at{entry(), 0x1B0};
  const uint8_t in[3] = {1, 2, 3};
  uint8_t out[3] = {};
  ASSERT_EQ(occ_setData(&at, in, 3), 0u);
  ASSERT_EQ(occ_getData(&at, out, 3), 0u);
  EXPECT_EQ(std::memcmp(in, out, 3), 0);
  // Leaves zeros at 0x1B0, not whatever stood there before the test.
  const uint8_t zero[3] = {};
  occ_setData(&at, zero, 3);
}

TEST(DataAccess, NullArgumentsAreRefusedNotFollowed) {
  uint8_t byte = 0;
  const DataAddress at{entry(), 0};
  EXPECT_EQ(occ_getDataPointer(nullptr), nullptr);
  EXPECT_EQ(occ_getData(nullptr, &byte, 1), 0x21u);
  EXPECT_EQ(occ_getData(&at, nullptr, 1), 0x21u);
  EXPECT_EQ(occ_setData(nullptr, &byte, 1), 0x21u);
  EXPECT_EQ(occ_setData(&at, nullptr, 1), 0x21u);
  // A null record makes the pointer an absolute address.
  EXPECT_EQ(occ_getDataAddressOffset(&byte, nullptr), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&byte)));
}

TEST(DataAccess, AddressOffsetIsTheDifferenceWithoutCheck) {
  auto* data = static_cast<uint8_t*>(entry()->instanceData);
  EXPECT_EQ(occ_getDataAddressOffset(data + 0x1B0, entry()), 0x1B0u);
  EXPECT_EQ(occ_getDataAddressOffset(data + 5000, entry()), 5000u);
  // Four bytes below the start gives -4, which is 0xFFFFFFFC as an unsigned 32-bit word.
  EXPECT_EQ(occ_getDataAddressOffset(data - 4, entry()), 0xFFFFFFFCu);
}

}  // namespace
