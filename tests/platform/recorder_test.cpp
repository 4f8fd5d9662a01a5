// The debug service library: forwarding to the sink, counting errors, and the
// recording sink's overflow count.
#include <gtest/gtest.h>

#include "qv32/debug_services.h"
#include "qv32/qvoosoff_host.h"

namespace {

// Three reports meet room for two: the enter and the error are kept in the order they came, and
// the exit only raises dropped, leaving count at 2.
TEST(Recorder, RecordsInOrderAndCountsWhatDoesNotFit) {
  QvoosEvent buffer[2];
  QvoosRecorder rec;
  qvoos_recorder_init(&rec, buffer, 2);
  const QvoosSink sink = qvoos_recorder_sink(&rec);
  qvoos_set_sink(&sink);
  int x = 0;
  QVoplck_EnterBreakpointImpl(807000, &x, 6, nullptr);
  QVoos_setCEPErrorInfo(140, 0);
  QVoplck_ExitBreakpointImpl(nullptr);
  // Sink, recorder and buffer are locals, so the sink is taken out before the ASSERT below, which
  // leaves the function at once when it fails.
  qvoos_set_sink(nullptr);
  ASSERT_EQ(rec.count, 2u);
  EXPECT_EQ(rec.dropped, 1u);
  EXPECT_EQ(buffer[0].type, QVOOS_EVENT_ENTER);
  EXPECT_EQ(buffer[0].code, 807000u);
  EXPECT_EQ(buffer[0].pointer, &x);
  EXPECT_EQ(buffer[0].kind, 6u);
  EXPECT_EQ(buffer[1].type, QVOOS_EVENT_ERROR);
  EXPECT_EQ(buffer[1].code, 140u);
}

TEST(Services, ARemovedSinkGetsNothingAndErrorsAreCountedWithoutOne) {
  QvoosEvent buffer[4];
  QvoosRecorder rec;
  qvoos_recorder_init(&rec, buffer, 4);
  const QvoosSink sink = qvoos_recorder_sink(&rec);
  qvoos_set_sink(&sink);
  QVoplck_EnterBreakpointImpl(1, nullptr, 1, nullptr);
  qvoos_set_sink(nullptr);
  // The error count belongs to the process and may hold errors from earlier cases. From zero, the
  // two breakpoint reports add nothing and the two errors make 2.
  qvoos_reset_error_count();
  QVoplck_EnterBreakpointImpl(1, nullptr, 1, nullptr);
  QVoplck_ExitBreakpointImpl(nullptr);
  QVoos_setCEPErrorInfo(140, 0);
  QVoos_setCEPErrorInfo(140, 0);
  EXPECT_EQ(rec.count, 1u);  // only the report made while the sink was in
  EXPECT_EQ(rec.dropped, 0u);
  EXPECT_EQ(qvoos_error_count(), 2u);
}

}  // namespace
