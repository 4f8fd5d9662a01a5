// A host that loads platform libraries of its own with the same sonames
// before the module has the module call them, not the shipped ones.
#include <gtest/gtest.h>

#include <string>

#include "support/module_host.h"
#include "tests/fakes/fake_calls.h"

namespace {

TEST(Replacement, ModuleBindsToTheHostsOwnPlatformLibraries) {
  // Loaded first, the libraries of the host's own are the ones the module
  // binds to: by soname on Linux, by module name on Windows.
  const std::string dir = QV_FAKE_DIR;
  std::string error;
  const auto runtime = qvloader::DynamicLibrary::open(dir + "/" + QV_FAKE_RUNTIME, error);
  ASSERT_TRUE(runtime) << error;
  const auto debug = qvloader::DynamicLibrary::open(dir + "/" + QV_FAKE_DEBUG, error);
  ASSERT_TRUE(debug) << error;
  auto* rt = static_cast<FakeCalls*>(runtime->symbol("fake_runtime_calls"));
  auto* dbg = static_cast<FakeCalls*>(debug->symbol("fake_debug_calls"));
  ASSERT_NE(rt, nullptr);
  ASSERT_NE(dbg, nullptr);
  *rt = FakeCalls{};  // counted afresh when the case runs again in this process
  *dbg = FakeCalls{};

  qvtest::ModuleExports x{};
  ASSERT_TRUE(qvtest::open_module(QV_MODULE_PATH, x));
  EpdbEntry* e = x.queryEP(0);
  uint32_t flag = 0;
  e->dbgFlagRef = &flag;

  EXPECT_EQ(x.callInitFunc(e, 0), 0u);
  EXPECT_EQ(rt->init_calls, 1u);
  EXPECT_EQ(rt->init_data, e->instanceData);
  EXPECT_EQ(rt->init_table, e->initTableRef[0]);
  EXPECT_EQ(rt->init_flag, 1u);
  const void* table = rt->init_table;
  EXPECT_EQ(x.callInitFunc(e, 1), 0u);
  EXPECT_EQ(rt->init_calls, 2u);
  EXPECT_EQ(rt->init_table, table);
  EXPECT_EQ(rt->init_flag, 0u);
  for (uint32_t reason : {2u, 3u, 4u}) EXPECT_EQ(x.callInitFunc(e, reason), 0u);
  EXPECT_EQ(rt->init_calls, 2u);

  flag = 1;
  e->epFunction(e);
  EXPECT_EQ(dbg->enter_calls, 1293u);
  EXPECT_EQ(dbg->exit_calls, 647u);
  EXPECT_EQ(rt->ton_calls, 2u * 2 + 2u * 6);
  EXPECT_EQ(rt->max_calls, 5u);
  EXPECT_EQ(rt->time_calls, 4u);
  // The fake MAX's result reached MAX_6B6 at 0x6B6.
  uint16_t max = 0;
  const DataAddress at{e, 0x6B6};
  EXPECT_EQ(x.getData(&at, &max, 2), 0u);
  EXPECT_EQ(max, kFakeMax);
  EXPECT_EQ(rt->memcpy_calls, 1u);
}

}  // namespace
