// The initial-value table and the initialisation callback.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "program/init_table.h"
#include "program/instance_data.h"
#include "qv32/exports.h"
#include "qv32/qvbifoff_host.h"
#include "support/trace.h"

namespace {

// Checks the initial-value table in two ways. First a small decoder walks its records, counting
// them by kind and tracking how far they read and write. Then the initialisation callback runs on
// a fixture's own instance area, and the result is compared byte by byte with an image built here
// independently of the table. Areas are filled with a marker byte where a test must show which
// bytes were or were not written.
struct Walk {
  uint32_t one = 0, two = 0, four = 0, short_runs = 0, long_runs = 0;
  uint32_t write_pos = 0, read_pos = 0;
  std::vector<uint32_t> short_lengths;
  std::vector<std::pair<uint32_t, uint32_t>> long_at;  // start, length
};

Walk walk(const uint8_t* t) {
  Walk w;
  uint32_t total;
  std::memcpy(&total, t, 4);
  w.read_pos = 4;
  // The length word counts its own four bytes, so the walk starts at 4 and ends at the total. A
  // last record that overran the end would leave the read position above it.
  while (w.read_pos < total) {
    const uint8_t* r = t + w.read_pos;
    switch (r[0]) {
      case 0x00: ++w.one, w.write_pos += 1, w.read_pos += 2; break;
      case 0x20: ++w.two, w.write_pos += 2, w.read_pos += 3; break;
      case 0x40: ++w.four, w.write_pos += 4, w.read_pos += 5; break;
      case 0x02:
        ++w.short_runs, w.short_lengths.push_back(r[1]);
        EXPECT_EQ(r[2], 0);
        w.write_pos += r[1], w.read_pos += 3;
        break;
      case 0x04: {
        // The run length is stored low byte first: 0x88, 0x01 gives 0x88 + 0x100 = 392.
        const uint32_t n = r[1] | r[2] << 8;
        ++w.long_runs, w.long_at.push_back({w.write_pos, n});
        EXPECT_EQ(r[3], 0);
        w.write_pos += n, w.read_pos += 4;
        break;
      }
      // Without a known tag the record's size is unknown too, so the walk cannot find the next one
      // and stops.
      default: ADD_FAILURE() << "unknown tag at " << w.read_pos; return w;
    }
  }
  return w;
}

TEST(InitTable, RecordsAndWalk) {
  const Walk w = walk(QV_PI_AnalogtRED_w__Init.bytes);
  EXPECT_EQ(w.one, 37u);
  EXPECT_EQ(w.two, 56u);
  EXPECT_EQ(w.four, 26u);
  EXPECT_EQ(w.short_runs, 42u);
  EXPECT_EQ(w.long_runs, 2u);
  EXPECT_EQ(w.write_pos, 2944u);
  // The counts above account for this: 37*2 + 56*3 + 26*5 + 42*3 + 2*4 = 506 record bytes, plus
  // the 4-byte length word.
  EXPECT_EQ(w.read_pos, 510u);
  for (uint32_t n : w.short_lengths) {
    EXPECT_GE(n, 3u);
    EXPECT_LE(n, 151u);
  }
  ASSERT_EQ(w.long_at.size(), 2u);
  EXPECT_EQ(w.long_at[0].second, 392u);
  EXPECT_EQ(w.long_at[1].second, 388u);
  EXPECT_GT(w.long_at[0].first, 0x388u);  // inside MED_1
  EXPECT_LT(w.long_at[0].first, 0x52Cu);
  EXPECT_GT(w.long_at[1].first, 0x73Cu);  // inside MED_2
  EXPECT_LT(w.long_at[1].first, 0x8E0u);
}

// The image as the table's description gives it, written out from its numbers.
std::vector<uint8_t> expected_image() {
  std::vector<uint8_t> img(2944, 0);
  // Copies the low bytes of the value, which relies on a little-endian machine: 745 (0x2E9) with
  // width 2 is stored as E9 02.
  auto put = [&](uint32_t off, uint32_t width, uint32_t value) { std::memcpy(&img[off], &value, width); };
  for (uint32_t ai : {0x034, 0x140, 0x1BC, 0x22C, 0x2A0, 0x314, 0x5D0, 0x640, 0x6C4, 0x8E0, 0x950, 0x9C0}) {
    put(ai + 0x04, 2, 745), put(ai + 0x06, 2, 3723), put(ai + 0x08, 2, 670), put(ai + 0x0A, 2, 3909);
    put(ai + 0x10, 4, 0x447A0000), put(ai + 0x14, 1, 0), put(ai + 0x15, 1, 1);
  }
  for (uint32_t oo : {0x0A4, 0x530})
    put(oo + 0x04, 1, 1), put(oo + 0x0C, 1, 1), put(oo + 0x10, 4, 0x41C80000), put(oo + 0x14, 4, 0x42480000),
        put(oo + 0x18, 4, 1193182);
  for (uint32_t me : {0x388, 0x73C})
    put(me + 0x04, 1, 1), put(me + 0x0C, 1, 1), put(me + 0x14, 1, 1), put(me + 0x18, 4, 0x41C80000),
        put(me + 0x1C, 4, 0x42480000), put(me + 0x20, 4, 1193182);
  for (uint32_t re : {0xA34, 0xADC})
    put(re + 0x08, 2, 745), put(re + 0x0A, 2, 3723), put(re + 0x0C, 2, 670), put(re + 0x0E, 2, 3909),
        put(re + 0x14, 4, 0x447A0000), put(re + 0x18, 1, 1);
  put(0x1B5, 1, 1);
  return img;
}

// The data must be declared before the test entry, which takes its address. The constructor hooks
// up the program's own table; tests that need another reference overwrite it.
struct InitFixture : ::testing::Test {
  alignas(8) qv::InstanceData data{};
  qvtest::TestEntry test{&data, sizeof data};
  InitFixture() { test.entry.initTableRef = QV_vg_CCEDTable; }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(&data); }
};

TEST_F(InitFixture, ColdAndWarmReasonsYieldTheInitialImage) {
  for (uint32_t reason : {0u, 1u}) {
    // Cleared for each reason, so the second pass cannot succeed on what the first one left.
    std::memset(&data, 0, sizeof data);
    EXPECT_EQ(QV_fr_CallInitFunc(&test.entry, reason), 0u);
    EXPECT_EQ(qvbif_last_error(), 0u);
    const std::vector<uint8_t> img = expected_image();
    for (uint32_t i = 0; i < 2944; ++i) ASSERT_EQ(bytes()[i], img[i]) << "reason " << reason << " offset " << i;
  }
  // The same image read through the members, which ties the raw offsets to the structure's layout.
  EXPECT_EQ(data.AI_01.RAW_HIGH, 3723);
  EXPECT_EQ(qvtest::bits(qv::f(data.OO2_2.DIFF_MAX)), qvtest::bits(50.0f));
  EXPECT_EQ(qv::ticks(data.MED_2.DIFF_TIME), 1193182);
  EXPECT_TRUE(data.ALL_SOURCE_OK);
  EXPECT_FALSE(data.ALL_NO_SUBST);
}

TEST_F(InitFixture, OtherReasonsTouchNothing) {
  std::memset(&data, 0x5A, sizeof data);
  for (uint32_t reason : {2u, 3u, 4u, 0xFFFFFFFFu}) EXPECT_EQ(QV_fr_CallInitFunc(&test.entry, reason), 0u);
  for (uint32_t i = 0; i < 2944; ++i) ASSERT_EQ(bytes()[i], 0x5A) << i;
}

TEST_F(InitFixture, ANullRecordOrTableReferenceIsNotFollowed) {
  std::memset(&data, 0x5A, sizeof data);
  EXPECT_EQ(QV_fr_CallInitFunc(nullptr, 0), 0u);
  test.entry.initTableRef = nullptr;
  EXPECT_EQ(QV_fr_CallInitFunc(&test.entry, 0), 0u);
  EXPECT_EQ(QV_fr_CallInitFunc(&test.entry, 1), 0u);
  for (uint32_t i = 0; i < 2944; ++i) ASSERT_EQ(bytes()[i], 0x5A) << i;
}

TEST_F(InitFixture, RepeatedInitialisationRestoresTheImageAfterScribbling) {
  QV_fr_CallInitFunc(&test.entry, 0);
  // With every byte set to 0xEE, a match proves that the table also writes the zeros, which a
  // start from cleared memory cannot show.
  std::memset(&data, 0xEE, sizeof data);
  QV_fr_CallInitFunc(&test.entry, 1);
  EXPECT_EQ(std::memcmp(bytes(), expected_image().data(), 2944), 0);
}

TEST_F(InitFixture, InitialisationFollowsTheRecordsChain) {
  // A chain to another table: the callback must use it, not its own table.
  alignas(4) static const uint8_t table[] = {10, 0, 0, 0, 0x20, 0x34, 0x12, 0x02, 0x05, 0x00};
  static const void* const chain[1] = {table};
  test.entry.initTableRef = chain;
  std::memset(&data, 0x77, sizeof data);
  QV_fr_CallInitFunc(&test.entry, 0);
  EXPECT_EQ(bytes()[0], 0x34);
  EXPECT_EQ(bytes()[1], 0x12);
  for (int i = 2; i < 7; ++i) EXPECT_EQ(bytes()[i], 0x00) << i;
  // The value covers bytes 0 and 1 and the run of five covers 2 to 6, so byte 7 is the first one
  // left alone.
  EXPECT_EQ(bytes()[7], 0x77);
}

}  // namespace
