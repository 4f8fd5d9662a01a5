// What qvsim run -j and qvsim vars are made of: the workers' private folder
// (new, for this user alone, never written through a link, gone with
// everything in it) and initial values as a scenario writes them.
#include <filesystem>
#include <fstream>

#include "host_fixture.h"
#include "literal.h"
#include "private_folder.h"
#include "values.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolder, IsNewEachTimeAndGoesWithItsFiles) {
  std::string error;
  fs::path first, second;
  {
    auto a = qvsim::PrivateFolder::create("qvsim-test", error);
    auto b = qvsim::PrivateFolder::create("qvsim-test", error);
    ASSERT_TRUE(a && b) << error;
    first = a->path(), second = b->path();
    EXPECT_NE(first, second);
    ASSERT_TRUE(a->create_file("0.out", error)) << error;
    std::ofstream(a->file("0.out")) << "PASS x.qvs";
    EXPECT_EQ(a->read("0.out"), "PASS x.qvs");
    EXPECT_FALSE(a->create_file("0.out", error)) << "a file that is there is taken again";
#if !defined(_WIN32)
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(a->file("0.out")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

#if !defined(_WIN32)
TEST(PrivateFolder, NeverWritesOrReadsThroughALink) {
  std::string error;
  const fs::path target = fs::path(::testing::TempDir()) / ("qvsim-link-target-" + std::to_string(::getpid()));
  std::ofstream(target) << "someone else's";
  {
    auto folder = qvsim::PrivateFolder::create("qvsim-test", error);
    ASSERT_TRUE(folder) << error;
    fs::create_symlink(target, folder->file("0.xml"));
    EXPECT_FALSE(folder->create_file("0.xml", error));
    EXPECT_EQ(folder->read("0.xml"), "");
  }
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "someone else's") << "the folder's removal followed the link";
  fs::remove(target);
}
#endif

// Written as a scenario writes the value in its own type, and read back
// bit for bit: REAL with a point, TIME as a duration where it is a whole
// number of nanoseconds.
TEST(Literal, ValuesInTheirTypesOwnText) {
  using qvsim::VarType;
  const struct {
    VarType type;
    uint64_t raw;
    const char* text;
  } cases[] = {
      {VarType::Real, 0x447A0000, "1000.0"},        {VarType::Real, 0x42C80000, "100.0"},
      {VarType::Real, 0x80000000, "-0.0"},          {VarType::Real, 0x3DCCCCCD, "0.1"},
      {VarType::Real, 0x501502F9, "1e+10"},         {VarType::Real, 0x7F800000, "inf"},
      {VarType::Bool, 1, "TRUE"},                   {VarType::Bool, 0, "FALSE"},
      {VarType::Bool, 2, "16#02"},                  {VarType::Byte, 0x80, "16#80"},
      {VarType::Int, 0x9C40, "-25536"},             {VarType::Time, 9545456, "8s"},
      {VarType::Time, 596591, "500ms"},             {VarType::Time, 1, "1ticks"},
      {VarType::Time, static_cast<uint64_t>(-1193182), "-1s"},
  };
  for (const auto& c : cases) {
    const qvsim::Value v{c.type, c.raw};
    const std::string text = qvsim::literal(v);
    EXPECT_EQ(text, c.text);
    std::string error;
    const auto back = qvsim::parse_value(text, c.type, error);
    ASSERT_TRUE(back) << text << ": " << error;
    EXPECT_EQ(back->raw, c.raw) << text;
  }
}

TEST_F(Host, EveryInitialValueOfTheMapReadsBackAsItself) {
  for (const qvsim::Variable& v : map().variables()) {
    const std::string text = qvsim::literal(qvsim::Value{v.type, v.initial});
    std::string error;
    const auto back = qvsim::parse_value(text, v.type, error);
    ASSERT_TRUE(back) << v.name << " = " << text << ": " << error;
    EXPECT_EQ(back->raw, v.initial) << v.name << " = " << text;
  }
}

}  // namespace
}  // namespace qvtest
