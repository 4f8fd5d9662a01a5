// The built module, opened at run time and driven only through its exports
// and its entry-point record, as a host drives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"
#include "support/module_host.h"
#include "support/trace.h"

namespace {

struct Module : ::testing::Test {
  qvtest::ModuleExports x{};
  EpdbEntry* e = nullptr;
  uint32_t flag = 0;
  void SetUp() override {
    ASSERT_TRUE(qvtest::open_module(QV_MODULE_PATH, x));
    ASSERT_EQ(x.queryEPAnz(), 1u);
    e = x.queryEP(0);
    ASSERT_NE(e, nullptr);
    // The module keeps its state in static data for the whole process: every
    // case starts from zero data, a closed gate, the clock at 0, no sink and
    // no error counted, whatever ran before it.
    e->dbgAll = 0;
    e->dbgFlagRef = &flag;
    const std::vector<uint8_t> zero(e->instanceSize, 0);
    const DataAddress all{e, 0};
    ASSERT_EQ(x.setData(&all, zero.data(), e->instanceSize), 0u);
    qvbif_clock_set(0);
    qvoos_set_sink(nullptr);
    qvoos_reset_error_count();
  }
  template <class T>
  T read(uint32_t offset) {
    T v{};
    const DataAddress a{e, offset};
    EXPECT_EQ(x.getData(&a, &v, sizeof v), 0u);
    return v;
  }
  template <class T>
  void write(uint32_t offset, T v) {
    const DataAddress a{e, offset};
    EXPECT_EQ(x.setData(&a, &v, sizeof v), 0u);
  }
};

TEST_F(Module, LoadsWithZeroDataAndDescribesItself) {
  // A copy of the module file is a module of its own, loaded afresh even
  // when the shipped one has run already in this process.
  const auto copy = std::filesystem::path(::testing::TempDir()) /
                    qvloader::library_file("qv32code_fresh_" + std::to_string(::getpid()));
  std::filesystem::copy_file(QV_MODULE_PATH, copy, std::filesystem::copy_options::overwrite_existing);
  qvtest::ModuleExports fresh{};
  auto other = qvtest::open_module(copy.string().c_str(), fresh);
  ASSERT_TRUE(other);
  EpdbEntry* loaded = fresh.queryEP(0);
  ASSERT_NE(loaded, e);
  const auto* fresh_data = static_cast<const uint8_t*>(loaded->instanceData);
  for (uint32_t i = 0; i < 2944; ++i) ASSERT_EQ(fresh_data[i], 0) << i;
  EXPECT_EQ(loaded->dbgAll, 0u);
  EXPECT_EQ(loaded->dbgFlagRef, nullptr);
  other->close();
  std::filesystem::remove(copy);

  EXPECT_EQ(e->recordSize, 108u);
  EXPECT_EQ(e->instanceSize, 2944u);
  EXPECT_STREQ(e->instanceName, "QV_PI_Analog-RED");
  EXPECT_EQ(x.queryTimeFreq(), 1193182u);
  EXPECT_STREQ(x.queryCFWVersion().text, "CFG FW 1.0");
  EXPECT_EQ(x.queryEP(1), nullptr);
  EXPECT_EQ(x.queryTASKAnz(), 0u);
}

TEST_F(Module, HostDrivesRawValuesInAndReadsPairValuesOut) {
  ASSERT_EQ(e->initFunction(e, 0), 0u);
  EXPECT_EQ(read<uint8_t>(0x1B5), 1);  // ALL_SOURCE_OK after initialisation
  write<uint16_t>(0x06, 2234);  // RAW_06 -> AI_01
  write<uint16_t>(0x02, 2234);  // RAW_02 -> AI_02
  qvbif_clock_set(0);
  e->epFunction(e);
  float value;
  const uint32_t v = read<uint32_t>(0x0CC);
  std::memcpy(&value, &v, 4);
  EXPECT_EQ(value, 50.0f);                // OO2_1.VALUE
  EXPECT_EQ(read<uint8_t>(0x0D0), 1);     // OO2_1.VALID
  EXPECT_EQ(read<uint8_t>(0x0D1), 0);     // OO2_1.STATUS
  EXPECT_EQ(read<uint8_t>(0x0D2), 1);     // OO2_1.NO_WARN
  EXPECT_EQ(read<uint8_t>(0xB08), 1);     // RED_2.VALID
  EXPECT_EQ(read<uint16_t>(0xB06), 0);    // RED_2.CH_STATE
  EXPECT_EQ(read<uint8_t>(0x3BD), 0x02);  // MED_1.STATUS: AI_06 (RAW_0E 0) invalid, two channels in use
}

TEST_F(Module, BreakpointPointersResolveToInstanceOffsets) {
  e->initFunction(e, 1);
  qvtest::Recording rec;
  e->dbgAll = 1;
  e->epFunction(e);
  e->dbgAll = 0;
  const auto ev = rec.events();
  ASSERT_GT(ev.size(), 2u);
  EXPECT_EQ(x.getDataAddressOffset(ev[0].pointer, e), 0u);
  EXPECT_EQ(x.getDataAddressOffset(ev[1].pointer, e), 0x1B0u);
  EXPECT_EQ(ev[0].entry, e);
  const auto s = qvtest::summarize(ev);
  EXPECT_EQ(s.enter_reach + s.enter_execute, 1293u);
  EXPECT_EQ(s.exits, 647u);
  for (const QvoosEvent& event : ev)
    if (event.type == QVOOS_EVENT_ENTER) {
      ASSERT_LT(x.getDataAddressOffset(event.pointer, e), 2944u);
    }
}

TEST_F(Module, CycleBeforeTheHostFillsTheFlagReferenceDoesNotCrash) {
  e->dbgFlagRef = nullptr;
  qvtest::Recording rec;
  e->epFunction(e);
  const auto s = qvtest::summarize(rec.events());
  EXPECT_EQ(s.enter_reach + s.enter_execute + s.exits, 0u);
  EXPECT_EQ(s.errors, 2u);  // both median blocks have no channel in use on zero data
}

}  // namespace
