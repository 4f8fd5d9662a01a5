// The debug gate and the four call patterns, on a small function of the
// test's own written with the same helpers as the blocks.
#include <gtest/gtest.h>

#include "debug/elements.h"
#include "runtime/record.h"
#include "support/trace.h"

namespace qv {

#define QV_MINI_FIELDS(X, S)   \
  X(S, 0x00, Bool, A)          \
  X(S, 0x01, Bool, B)          \
  X(S, 0x02, Bool, ENO)        \
  X(S, 0x03, Bool, AND_AB)     \
  X(S, 0x04, Time, PT)         \
  X(S, 0x0C, Ton, T)
QV_RECORD(Mini, 48, QV_MINI_FIELDS)

void mini(Mini* r, EpdbEntry* e) {
  const Frame frame{e, Code::Z_FS06_AI_R, r};
  op<Code::AND_BOOL>(e, r->AND_AB, [&] { return r->A && r->B; });
  timer(e, r->T, r->AND_AB, r->PT);
}

template <>
struct Block<Mini> {
  static constexpr Code code = Code::Z_FS06_AI_R;
  static constexpr auto function = &mini;
};

}  // namespace qv

namespace {

using qvtest::Recording;
using qvtest::TestEntry;

struct GateCase {
  const char* name;
  uint32_t dbg_all;
  uint32_t flag;
  bool null_ref;
  bool open;
};

class Gate : public ::testing::TestWithParam<GateCase> {};

TEST_P(Gate, CallsAreMadeExactlyWhileOpen) {
  const GateCase& c = GetParam();
  qv::Mini m{};
  TestEntry t{&m, sizeof m};
  t.entry.dbgAll = c.dbg_all;
  t.flag = c.flag;
  if (c.null_ref) t.entry.dbgFlagRef = nullptr;
  Recording rec;
  qv::call(&t.entry, m, [](qv::Mini& b) { b.A = qv::kTrue, b.B = qv::kTrue; });
  const auto s = qvtest::summarize(rec.events());
  EXPECT_EQ(rec.events().size(), c.open ? 9u : 0u);
  EXPECT_TRUE(s.faults.empty());
  EXPECT_TRUE(m.AND_AB);  // results do not depend on the gate
  EXPECT_TRUE(m.T.IN);
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, Gate,
    ::testing::Values(GateCase{"AllZeroFlagZero", 0, 0, false, false}, GateCase{"AllZeroFlagSet", 0, 1, false, true},
                      GateCase{"AllSetFlagZero", 1, 0, false, true}, GateCase{"AllSetFlagSet", 7, 1, false, true},
                      GateCase{"AllZeroNullReference", 0, 0, true, false},
                      GateCase{"AllSetNullReference", 1, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CallPatterns, BlockCallOperationAndTimerInOrder) {
  qv::Mini m{};
  TestEntry t{&m, sizeof m};
  t.open();
  Recording rec;
  qv::call(&t.entry, m, [](qv::Mini&) {});
  const auto ev = rec.events();
  ASSERT_EQ(ev.size(), 9u);
  struct Want {
    uint32_t type, code;
    const void* pointer;
    uint32_t kind;
  };
  const Want want[] = {
      {QVOOS_EVENT_ENTER, 807000, &m, 1},        {QVOOS_EVENT_ENTER, 807000, &m, 6},
      {QVOOS_EVENT_ENTER, 864000, &m.AND_AB, 1}, {QVOOS_EVENT_ENTER, 864000, &m.AND_AB, 6},
      {QVOOS_EVENT_EXIT, 0, nullptr, 0},         {QVOOS_EVENT_ENTER, 861000, &m.T, 1},
      {QVOOS_EVENT_ENTER, 861000, &m.T, 6},      {QVOOS_EVENT_EXIT, 0, nullptr, 0},
      {QVOOS_EVENT_EXIT, 0, nullptr, 0},
  };
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(ev[i].type, want[i].type) << i;
    EXPECT_EQ(ev[i].code, want[i].code) << i;
    EXPECT_EQ(ev[i].pointer, want[i].pointer) << i;
    EXPECT_EQ(ev[i].kind, want[i].kind) << i;
    if (ev[i].type != QVOOS_EVENT_ERROR) {
      EXPECT_EQ(ev[i].entry, &t.entry) << i;
    }
  }
  EXPECT_EQ(rec.dropped(), 0u);
}

// A sink that acts at one report, as a debugger halted there would.
struct Acting {
  qv::Mini* m;
  TestEntry* t;
  uint32_t count = 0;
  uint32_t at = 0;
  enum { kChangeOperand, kCloseGate, kOpenGate } action = kChangeOperand;
  static void enter(void* ctx, uint32_t, void*, uint32_t, EpdbEntry*) { static_cast<Acting*>(ctx)->tick(); }
  static void exit(void* ctx, EpdbEntry*) { static_cast<Acting*>(ctx)->tick(); }
  void tick() {
    if (++count != at) return;
    if (action == kChangeOperand) m->B = qv::kTrue;
    if (action == kCloseGate) t->close();
    if (action == kOpenGate) t->open();
  }
};

TEST(CallPatterns, OperandsAreReadAfterTheExecuteReport) {
  qv::Mini m{};
  TestEntry t{&m, sizeof m};
  t.open();
  Acting acting{&m, &t};
  acting.at = 4;  // the kind-6 Enter of the AND element
  acting.action = Acting::kChangeOperand;
  const QvoosSink sink{&acting, Acting::enter, Acting::exit, nullptr};
  qvoos_set_sink(&sink);
  m.A = qv::kTrue;
  qv::call(&t.entry, m, [](qv::Mini& b) { b.B = qv::kFalse; });
  qvoos_set_sink(nullptr);
  EXPECT_TRUE(m.AND_AB);  // saw the B that the debugger wrote
  EXPECT_TRUE(m.T.IN);
}

TEST(CallPatterns, GateChangesInTheMiddleAreFollowedAtTheNextPoint) {
  qv::Mini m{};
  TestEntry t{&m, sizeof m};
  t.open();
  Recording rec;
  // Close through the flag word from outside: only the reports before it.
  Acting closing{&m, &t};
  closing.at = 3;
  closing.action = Acting::kCloseGate;
  QvoosSink sink{&closing, Acting::enter, Acting::exit, nullptr};
  qvoos_set_sink(&sink);
  qv::call(&t.entry, m, [](qv::Mini&) {});
  EXPECT_EQ(closing.count, 3u);
  // Open again from the flag word while closed: nothing until it is opened,
  // then every later point reports.
  Acting counting{&m, &t};
  sink.context = &counting;
  qvoos_set_sink(&sink);
  t.flag = 0;
  t.entry.dbgAll = 0;
  qv::call(&t.entry, m, [&](qv::Mini&) { t.flag = 1; });  // opened after the block call's kind-1 point
  qvoos_set_sink(nullptr);
  EXPECT_EQ(counting.count, 8u);
}

}  // namespace
