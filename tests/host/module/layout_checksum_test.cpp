// The checksum of the data layout that a saved state carries: its value must
// not change from one build of qvsim to the next, or states saved before
// would be refused as another module's.
#include <gtest/gtest.h>

#include "state.h"
#include "variable_map.h"

namespace qvtest {
namespace {

const char* const kMap =
    "qvmap\t3\t64\n"
    "block\t0x010\t16\tAiR\tAI_01\t7\tRAW_02\n"
    "var\t0x010\t2\tINT\tAI_01.RAW\tinput\t0x7\traw counts\tRAW_02 -> AI_01.RAW\n"
    "var\t0x014\t4\tREAL\tAI_01.VALUE\tresult\t0x41C80000\tpercent\t-\n"
    "var\t0x014\t1\tBOOL\tAI_01.VALUE.B\tinternal\t0x0\t-\t-\n"
    "var\t0x030\t1\tBOOL\tAI_010\thost\t0x1\t-\t-\n";

qvsim::VariableMap small_map(const std::string& text) {
  std::string error;
  auto m = qvsim::VariableMap::parse(text, "small.vars", error);
  EXPECT_TRUE(m) << error;
  return m ? std::move(*m) : qvsim::VariableMap();
}

TEST(LayoutChecksum, IsFnv1aOfOneDecimalRowPerVariable) {
  // FNV-1a (64 bits) of "AI_01.RAW 16 2 INT\nAI_01.VALUE 20 4 REAL\n"
  // "AI_01.VALUE.B 20 1 BOOL\nAI_010 48 1 BOOL\n", worked out apart from qvsim.
  EXPECT_EQ(qvsim::layout_checksum(small_map(kMap)), 0x4cb3d7e926fb84e9ull);
}

TEST(LayoutChecksum, ChangesWithEveryPartOfTheLayoutButNotWithMeanings) {
  const uint64_t base = qvsim::layout_checksum(small_map(kMap));
  const std::string text = kMap;
  const std::pair<const char*, const char*> edits[] = {
      {"AI_010\thost", "AI_011\thost"},     // a name
      {"0x030\t1\tBOOL", "0x031\t1\tBOOL"},  // an offset
      {"1\tBOOL\tAI_010", "1\tUSINT\tAI_010"},  // a type (of the same size)
  };
  for (const auto& [from, to] : edits) {
    std::string changed = text;
    changed.replace(changed.find(from), std::string(from).size(), to);
    EXPECT_NE(qvsim::layout_checksum(small_map(changed)), base) << to;
  }
  std::string reworded = text;
  reworded.replace(reworded.find("raw counts"), 10, "raw values");
  EXPECT_EQ(qvsim::layout_checksum(small_map(reworded)), base);
}

}  // namespace
}  // namespace qvtest
