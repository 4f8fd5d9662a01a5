// The debug gate with words other than 0 and 1: each of dbgAll and the flag
// word is a whole 32-bit word, open for any value but 0, whichever of its
// bytes is set, and closed at 0 whatever lies next to it. Checked on a block
// of the program (Z_FS06_AI_R, 57 Enters and 29 Exits per call).
#include <gtest/gtest.h>

#include "blocks/ai_r.h"
#include "support/trace.h"

namespace {

using qvtest::Recording;

// The flag word with set words on both sides: a read wider than the word,
// or at the wrong place, sees them.
struct FlagWord {
  uint32_t before = 0xFFFF'FFFFu;
  uint32_t flag = 0;
  uint32_t after = 0xFFFF'FFFFu;
};

struct WordCase {
  const char* name;
  uint32_t word;
};

constexpr WordCase kWords[] = {
    {"Zero", 0},           {"One", 1},                 {"Two", 2},
    {"Byte80", 0x80},      {"ByteFF", 0xFF},           {"SecondByte", 0x100},
    {"ThirdByte", 0x1'0000}, {"TopByte", 0x100'0000},   {"SignBitOnly", 0x8000'0000u},
    {"AllBits", 0xFFFF'FFFFu},
};

size_t reports_of_one_call(EpdbEntry& e, qv::AiR& r) {
  Recording rec;
  qv::Block<qv::AiR>::function(&r, &e);
  const auto ev = rec.events();
  EXPECT_TRUE(qvtest::summarize(ev).faults.empty());
  return ev.size();
}

class GateWord : public ::testing::TestWithParam<WordCase> {
 protected:
  qv::AiR r{};
  FlagWord words;
  EpdbEntry entry{};
  void SetUp() override {
    entry.recordSize = sizeof(EpdbEntry);
    entry.instanceData = &r;
    entry.instanceSize = sizeof r;
    entry.reserved_34[9] = 0xFFFF'FFFFu;  // the word right before dbgAll
    entry.dbgFlagRef = &words.flag;
    r.RAW_LOW = 745, r.RAW_HIGH = 3723, r.RAW_MIN = 670, r.RAW_MAX = 3909;
    r.VALUE_HIGH = qv::real(100.0f);
    r.SOURCE_OK = qv::kTrue;
    r.RAW = 2234;
  }
  size_t expected() const { return GetParam().word != 0 ? 57u + 29u : 0u; }
};

TEST_P(GateWord, DbgAllAloneOpensForAnyNonZeroWord) {
  entry.dbgAll = GetParam().word;
  EXPECT_EQ(reports_of_one_call(entry, r), expected());
  EXPECT_EQ(qvtest::bits(qv::f(r.VALUE)), qvtest::bits(50.0f));  // the result does not depend on the gate
}

TEST_P(GateWord, FlagWordAloneOpensForAnyNonZeroWord) {
  words.flag = GetParam().word;
  EXPECT_EQ(reports_of_one_call(entry, r), expected());
  EXPECT_EQ(qvtest::bits(qv::f(r.VALUE)), qvtest::bits(50.0f));
}

TEST_P(GateWord, EitherWordSetKeepsItOpen) {
  // The other word non-canonical too: open whatever this one holds.
  entry.dbgAll = GetParam().word;
  words.flag = 0x8000'0000u;
  EXPECT_EQ(reports_of_one_call(entry, r), 57u + 29u);
  words.flag = GetParam().word;
  entry.dbgAll = 0x100;
  EXPECT_EQ(reports_of_one_call(entry, r), 57u + 29u);
}

TEST_P(GateWord, ANullFlagReferenceLeavesOnlyDbgAll) {
  entry.dbgFlagRef = nullptr;
  entry.dbgAll = GetParam().word;
  EXPECT_EQ(reports_of_one_call(entry, r), expected());
}

INSTANTIATE_TEST_SUITE_P(Values, GateWord, ::testing::ValuesIn(kWords),
                         [](const auto& info) { return std::string(info.param.name); });

// A word changed between two points is followed at the next one: a sink
// that sets the flag word to 0x100 at the first report and to 0 at the
// second closes the gate for the rest of the call.
struct Toggling {
  FlagWord* words;
  uint32_t count = 0;
  static void enter(void* ctx, uint32_t, void*, uint32_t, EpdbEntry*) { static_cast<Toggling*>(ctx)->tick(); }
  static void exit(void* ctx, EpdbEntry*) { static_cast<Toggling*>(ctx)->tick(); }
  void tick() {
    ++count;
    words->flag = count == 1 ? 0x100u : 0u;
  }
};

TEST(GateWordChanges, ANonCanonicalWordIsReadAfreshAtEveryPoint) {
  qv::AiR r{};
  FlagWord words;
  words.flag = 0x200;
  EpdbEntry entry{};
  entry.recordSize = sizeof(EpdbEntry);
  entry.instanceData = &r;
  entry.instanceSize = sizeof r;
  entry.dbgFlagRef = &words.flag;
  Toggling toggling{&words};
  const QvoosSink sink{&toggling, Toggling::enter, Toggling::exit, nullptr};
  qvoos_set_sink(&sink);
  qv::Block<qv::AiR>::function(&r, &entry);
  qvoos_set_sink(nullptr);
  // The function's entry (flag 0x200), then the first element's kind-1
  // Enter (flag 0x100); the flag is 0 from then on.
  EXPECT_EQ(toggling.count, 2u);
}

}  // namespace
