// The debug service library's two kinds of sink: one with a context, one
// direct; installing one replaces the other, removing leaves none, and the
// error count goes on across every switch and counts every error report.
// All of it holds for a record bound to the service as for one that is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv32/debug_services.h"
#include "qv32/qvoosoff_host.h"

namespace {

// Every report a sink received, as text: which sink, what, with which
// arguments.
std::vector<std::string> g_log;

void note(const std::string& s) { g_log.push_back(s); }
std::string addr(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

struct Context {
  const char* name;
};

void QV_CDECL ctx_enter(void* c, uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry) {
  note(std::string(static_cast<Context*>(c)->name) + " enter " + std::to_string(code) + " " + addr(pointer) + " " +
       std::to_string(kind) + " " + addr(entry));
}
void QV_CDECL ctx_exit(void* c, EpdbEntry* entry) { note(std::string(static_cast<Context*>(c)->name) + " exit " + addr(entry)); }
void QV_CDECL ctx_error(void* c, uint32_t error, uint32_t second) {
  note(std::string(static_cast<Context*>(c)->name) + " error " + std::to_string(error) + " " + std::to_string(second));
}

void QV_CDECL direct_enter(uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry) {
  note("direct enter " + std::to_string(code) + " " + addr(pointer) + " " + std::to_string(kind) + " " + addr(entry));
}
void QV_CDECL direct_exit(EpdbEntry* entry) { note("direct exit " + addr(entry)); }
void QV_CDECL direct_error(uint32_t error, uint32_t second) {
  note("direct error " + std::to_string(error) + " " + std::to_string(second));
}

// The count as the process found it, read before main and before any test
// could report or reset.
const uint32_t g_errors_at_load = qvoos_error_count();

TEST(ErrorCount, StartsAtZero) { EXPECT_EQ(g_errors_at_load, 0u); }

// The parameter: whether the reports' record is bound to the service.
class Sinks : public ::testing::TestWithParam<bool> {
 protected:
  int x = 0;
  EpdbEntry entry{};
  std::string px = addr(&x), pe = addr(&entry);
  Context a{"a"}, b{"b"};
  void SetUp() override {
    g_log.clear();
    qvoos_set_sink(nullptr);
    qvoos_reset_error_count();
    if (GetParam()) qvoos_bind_record(&entry);
  }
  void TearDown() override {
    qvoos_bind_record(nullptr);
    qvoos_set_sink(nullptr);
  }
  // One report of each kind.
  void report_all(uint32_t error = 140) {
    QVoplck_EnterBreakpointImpl(807000, &x, 6, &entry);
    QVoplck_ExitBreakpointImpl(&entry);
    QVoos_setCEPErrorInfo(error, 7);
  }
  std::vector<std::string> all(const std::string& who) const {
    return {who + " enter 807000 " + px + " 6 " + pe, who + " exit " + pe, who + " error 140 7"};
  }
  std::vector<std::string> taken() {
    auto out = g_log;
    g_log.clear();
    return out;
  }
};

TEST_P(Sinks, ASinkWithAContextGetsEveryReportWithItsContextAndArguments) {
  const QvoosSink sink{&a, ctx_enter, ctx_exit, ctx_error};
  qvoos_set_sink(&sink);
  report_all();
  EXPECT_EQ(taken(), all("a"));
}

TEST_P(Sinks, TheSinkIsCopiedWhenInstalled) {
  QvoosSink sink{&a, ctx_enter, ctx_exit, ctx_error};
  qvoos_set_sink(&sink);
  sink.context = &b;
  sink.enter = nullptr;
  report_all();
  EXPECT_EQ(taken(), all("a"));
}

TEST_P(Sinks, ADirectSinkGetsTheReportsOwnArguments) {
  qvoos_set_direct_sink(direct_enter, direct_exit, direct_error);
  report_all();
  EXPECT_EQ(taken(), all("direct"));
}

TEST_P(Sinks, EachInstallReplacesTheOtherKindWhole) {
  const QvoosSink sink{&a, ctx_enter, ctx_exit, ctx_error};
  qvoos_set_sink(&sink);
  qvoos_set_direct_sink(direct_enter, direct_exit, direct_error);
  report_all();
  EXPECT_EQ(taken(), all("direct"));  // the context sink is gone, all three functions of it
  qvoos_set_sink(&sink);
  report_all();
  EXPECT_EQ(taken(), all("a"));  // the direct sink is gone, all three functions of it
  const QvoosSink other{&b, ctx_enter, ctx_exit, ctx_error};
  qvoos_set_sink(&other);
  report_all();
  EXPECT_EQ(taken(), all("b"));
}

TEST_P(Sinks, NullFunctionsAreSkippedAndTheRestStillReport) {
  // Context sink with only an exit; direct sink with only an enter: the
  // missing ones report nowhere (not to a sink installed earlier).
  const QvoosSink first{&a, ctx_enter, ctx_exit, ctx_error};
  qvoos_set_sink(&first);
  const QvoosSink exit_only{&b, nullptr, ctx_exit, nullptr};
  qvoos_set_sink(&exit_only);
  report_all();
  EXPECT_EQ(taken(), (std::vector<std::string>{"b exit " + pe}));
  qvoos_set_sink(&first);
  qvoos_set_direct_sink(direct_enter, nullptr, nullptr);
  report_all();
  EXPECT_EQ(taken(), (std::vector<std::string>{"direct enter 807000 " + px + " 6 " + pe}));
  qvoos_set_direct_sink(nullptr, nullptr, direct_error);
  report_all();
  EXPECT_EQ(taken(), (std::vector<std::string>{"direct error 140 7"}));
  EXPECT_EQ(qvoos_error_count(), 3u);
}

TEST_P(Sinks, RemovingLeavesNoSinkOfEitherKind) {
  const QvoosSink sink{&a, ctx_enter, ctx_exit, ctx_error};
  qvoos_set_sink(&sink);
  qvoos_set_sink(nullptr);
  report_all();
  qvoos_set_direct_sink(direct_enter, direct_exit, direct_error);
  qvoos_set_sink(nullptr);
  report_all();
  qvoos_set_sink(&sink);
  qvoos_set_direct_sink(nullptr, nullptr, nullptr);
  report_all();
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(qvoos_error_count(), 3u);
}

TEST_P(Sinks, TheErrorCountGoesOnAcrossSwitchesAndCountsEveryErrorReport) {
  const QvoosSink sink{&a, ctx_enter, ctx_exit, ctx_error};
  EXPECT_EQ(qvoos_error_count(), 0u);
  QVoos_setCEPErrorInfo(140, 0);  // no sink
  EXPECT_EQ(qvoos_error_count(), 1u);
  qvoos_set_sink(&sink);
  QVoos_setCEPErrorInfo(0, 0);  // any error number, 0 included
  EXPECT_EQ(qvoos_error_count(), 2u);
  qvoos_set_direct_sink(direct_enter, direct_exit, direct_error);
  QVoos_setCEPErrorInfo(0xFFFF'FFFFu, 0xFFFF'FFFFu);
  EXPECT_EQ(qvoos_error_count(), 3u);
  qvoos_set_sink(nullptr);
  QVoos_setCEPErrorInfo(141, 1);
  EXPECT_EQ(qvoos_error_count(), 4u);
  // Breakpoint reports are not errors.
  qvoos_set_sink(&sink);
  QVoplck_EnterBreakpointImpl(807000, &x, 1, &entry);
  QVoplck_ExitBreakpointImpl(&entry);
  EXPECT_EQ(qvoos_error_count(), 4u);
  EXPECT_EQ(taken(), (std::vector<std::string>{"a error 0 0", "direct error 4294967295 4294967295",
                                               "a enter 807000 " + px + " 1 " + pe, "a exit " + pe}));
  qvoos_reset_error_count();
  EXPECT_EQ(qvoos_error_count(), 0u);
  QVoos_setCEPErrorInfo(140, 0);
  EXPECT_EQ(qvoos_error_count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Record, Sinks, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Bound" : "NotBound"; });

// The bound record's two words follow every switch of sink; binding another
// record, or none, sets them back to 0; reports with any other record, or
// none, reach the same sink.
TEST(BoundRecord, ItsWordsFollowTheSinkAndOtherRecordsReportAsBefore) {
  g_log.clear();
  int x = 0;
  EpdbEntry bound{}, other{};
  const std::string pb = addr(&bound), po = addr(&other), px = addr(&x);
  auto words = [](const EpdbEntry& e) { return std::vector<uintptr_t>{e.reserved_64[0], e.reserved_64[1]}; };
  qvoos_set_direct_sink(direct_enter, direct_exit, direct_error);
  qvoos_bind_record(&bound);
  EXPECT_EQ(words(bound), (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(direct_enter),
                                                  reinterpret_cast<uintptr_t>(direct_exit)}));
  QVoplck_EnterBreakpointImpl(858000, &x, 6, &bound);
  QVoplck_EnterBreakpointImpl(858000, &x, 1, &other);
  QVoplck_EnterBreakpointImpl(858000, &x, 1, nullptr);
  QVoplck_ExitBreakpointImpl(&other);
  QVoplck_ExitBreakpointImpl(nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"direct enter 858000 " + px + " 6 " + pb,
                                             "direct enter 858000 " + px + " 1 " + po,
                                             "direct enter 858000 " + px + " 1 0", "direct exit " + po,
                                             "direct exit 0"}));
  EXPECT_EQ(words(other), (std::vector<uintptr_t>{0, 0}));
  Context a{"a"};
  const QvoosSink sink{&a, ctx_enter, ctx_exit, ctx_error};
  qvoos_set_sink(&sink);  // a new sink reaches the bound record's words at once
  g_log.clear();
  QVoplck_ExitBreakpointImpl(&bound);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a exit " + pb}));
  qvoos_bind_record(&other);
  EXPECT_EQ(words(bound), (std::vector<uintptr_t>{0, 0}));
  EXPECT_NE(words(other), (std::vector<uintptr_t>{0, 0}));
  qvoos_bind_record(nullptr);
  EXPECT_EQ(words(other), (std::vector<uintptr_t>{0, 0}));
  qvoos_set_sink(nullptr);
  g_log.clear();
  QVoplck_ExitBreakpointImpl(&bound);  // no sink, bound or not: nothing reported
  EXPECT_TRUE(g_log.empty());
}

}  // namespace
