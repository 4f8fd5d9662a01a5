// What a scenario's commands do over time, and how its result is told.
#include "host_fixture.h"

namespace qvtest {
namespace {

const char* kPair = "set RAW_06 = 2234\nset RAW_02 = 2274\n";  // 50.0 % and about 51.34 %: a discrepancy

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Host, AWaitIsJudgedAfterTheCyclesItRanAndSaysWhenItWasMet) {
  // Before the first cycle the image holds VALID FALSE; the pair turns
  // invalid only when its 8 s discrepancy delay has run out.
  const HostRun r = run(std::string(kPair) + "wait OO2_1.VALID == FALSE within 9s\nexpect OO2_1.STATUS == 16#08\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
  // The image is FALSE from the start, so a wait judged before its first cycle would be met at 0
  // s. At 100 ms a cycle, 81 cycles give 8.100 s.
  EXPECT_NE(r.output.find("OO2_1.VALID == FALSE met at t = 8.100 s (81 cycles after 0.000 s)"), std::string::npos) << r.output;
}

TEST_F(Host, AWaitBetweenPinsTheSwitchingTime) {
  const std::string wait = std::string(kPair) + "wait OO2_1.STATUS == 16#08 between ";
  // Both ends of the window belong to it: a window of zero width still passes when the switch
  // falls exactly on it.
  EXPECT_EQ(run(wait + "8.1s and 8.1s\n").result.failures, 0u);
  // A condition that is true before the window opens fails the wait, even though it would still
  // hold inside the window.
  const HostRun early = run(wait + "8.2s and 9s\n");
  EXPECT_EQ(early.result.failures, 1u);
  EXPECT_TRUE(has(early.output, "was already true at t = 8.100 s (81 cycles after 0.000 s), before the window from 8.2s on")) << early.output;
  // 8 s is 80 cycles, one short of the cycle that sets the bit, so the value told is still 16#00.
  const HostRun late = run(wait + "1s and 8s\n");
  EXPECT_EQ(late.result.failures, 1u);
  EXPECT_TRUE(has(late.output, "did not become true by 8s, actual OO2_1.STATUS = 16#00")) << late.output;
}

TEST_F(Host, AFailedWaitTellsTheValuesLastChange) {
  // Cycle 1 ends at 0.1 s with VALID TRUE. The second set is first seen by cycle 2, hence a last
  // change at 0.200 s, well before the wait gives up.
  const HostRun r = run("set RAW_06 = 2234\nrun 1 cycle\nset RAW_06 = 600\nwait AI_01.VALID == TRUE within 1s\n");
  EXPECT_TRUE(has(r.output, "AI_01.VALID last changed at t = 0.200 s, from TRUE to FALSE")) << r.output;
}

TEST_F(Host, AFailedHoldRunsItsWholeDurationAndSaysHowLongItHeld) {
  const HostRun r = run(std::string(kPair) + "hold OO2_1.VALID == TRUE for 9s\necho after\n");
  EXPECT_EQ(r.result.failures, 1u);
  EXPECT_TRUE(has(r.output, "OO2_1.VALID == TRUE held for 8.000 s, then was false at t = 8.100 s, actual OO2_1.VALID = FALSE")) << r.output;
  EXPECT_TRUE(has(r.output, ":4: after (t = 9.000 s)")) << r.output;
  // 9 s at 100 ms is 90 cycles: the 9 after the failure still run, so the commands that follow
  // start at the same time whether or not the hold failed.
  EXPECT_EQ(r.result.cycles, 90u);
}

TEST_F(Host, AFailedStatusIsDecodedIntoItsBits) {
  // The expected 16#00 is wrong on purpose, because the decoding is printed with a failure. The
  // actual 16#0C is 16#04 + 16#08, and the second bit needs all 81 cycles.
  const HostRun r = run(std::string(kPair) + "set ERR_01 = TRUE\nrun 8.1s\nexpect OO2_1.STATUS == 16#00\n");
  EXPECT_TRUE(has(r.output, "actual OO2_1.STATUS = 16#0C (16#04 a channel is not valid; 16#08 discrepancy at or above DIFF_MAX for DIFF_TIME)")) << r.output;
}

TEST_F(Host, EveryErrorReportIsCountedAndCanBeChecked) {
  // With no inputs every channel is invalid, and each median block divides
  // by its count of channels in use, 0: two reports a cycle. Forcing one
  // analog block's RAW_HIGH onto its RAW_LOW makes its span 0: a third.
  const HostRun base = run("run 2 cycles\nexpect errors 140 == 4\n");
  ASSERT_EQ(base.result.failures, 0u) << base.output;
  // Three reports in each of 2 cycles make 6. A check starts the count afresh, so after one more
  // cycle the next check sees 3 and not 9.
  const HostRun r = run("force AI_01.RAW_HIGH = 745\nrun 2 cycles\nexpect errors 140 == 6\nrun 1 cycle\n"
                        "expect errors == 3\nexpect errors 999 == 0\n", 100'000'000);
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
  // The total in the result is not restarted by checks: 3 cycles of 3 reports.
  EXPECT_EQ(r.result.errors.at(140), 9u);
  EXPECT_TRUE(has(r.output, "error reports: 140 (REAL division by zero) x9, first in AI_01.QUOTIENT")) << r.output;
}

TEST_F(Host, AScenarioThatChecksNothingIsNotAPass) {
  // The last text runs ten cycles without an expect, so running alone does not count as checking.
  for (const char* text : {"", "# only a comment\n", "set RAW_06 = 2234\nrun 1s\n"}) {
    const HostRun r = run(text);
    ASSERT_TRUE(r.parsed) << r.errors_text();
    EXPECT_EQ(r.result.outcome, qvsim::Outcome::NothingChecked) << text;
    EXPECT_TRUE(has(r.output, "CHECKED NOTHING ")) << r.output;
  }
}

TEST_F(Host, InitReasonOneSaysThatItInitialisesEverything) {
  // The expect follows the init with no cycle between them, so the 0 must come from the init
  // itself.
  const HostRun r = run("set RAW_06 = 2234\ninit warm\nexpect RAW_06 == 0\ninit reason 1\n");
  EXPECT_EQ(r.result.failures, 0u) << r.output;
  EXPECT_TRUE(has(r.output, ":2: note: init warm is init reason 1: the runtime initialises everything, as for reason 0")) << r.output;
  EXPECT_TRUE(has(r.output, ":4: note: init reason 1: the runtime initialises everything")) << r.output;
}

TEST_F(Host, ARampStepsOncePerCycleInTheVariablesType) {
  struct Steps : qvsim::Listener {
    const qvsim::LoadedModule& m;
    const qvsim::Variable& v;
    std::vector<uint64_t> seen;
    Steps(const qvsim::LoadedModule& m, const qvsim::Variable& v) : m(m), v(v) {}
    // Read at the start of a cycle, before the program runs. The first entry is already the first
    // step, so the ramp writes its value ahead of this call.
    void on_cycle_start(const qvsim::Where&) override { seen.push_back(m.read(v).raw); }
  } steps(module(), var("RAW_06"));
  // 400 ms is 4 cycles, so each step is 10 / 4 = 2.5: 102.5, 105, 107.5, 110. The last 2 of the 6
  // cycles show that the end value stays.
  const HostRun r = run("ramp RAW_06 from 100 to 110 over 400ms\nrun 600ms\nexpect RAW_06 == 110\n", 100'000'000, {&steps});
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(steps.seen, (std::vector<uint64_t>{103, 105, 108, 110, 110, 110}));  // 102.5 and 107.5 round away from zero
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

TEST_F(Host, APlayedTableHoldsItsLastRowFromItsTimeOn) {
  // A time without a unit is in seconds. 0.25 falls between two cycles on purpose.
  file("inputs.csv", "time,RAW_06,ERR_04\n0,2234,FALSE\n0.25,669,FALSE\n1.5s,2234,TRUE\n");
  // Row 0 is in the image at once, before any cycle. The 0.25 row first shows in the cycle that
  // ends at 0.3 s, the 1.5 s row in the one that ends at 1.5 s exactly, not at 1.4 s.
  const HostRun r = run("play inputs.csv\nexpect RAW_06 == 2234\nrun 200ms\nexpect AI_01.STATUS == 16#00\n"
                        "run 100ms\nexpect AI_01.STATUS == 16#01\nrun 1.1s\nexpect AI_01.STATUS == 16#01\n"
                        "run 100ms\nexpect AI_01.STATUS == 16#10\nrun 5s\nexpect AI_01.STATUS == 16#10\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

TEST_F(Host, ATableIsCheckedBeforeAnythingRuns) {
  file("bad.csv", "time,RAW_06,AI_01.VALUE\n0,2234,1\n");
  file("back.csv", "time,RAW_06\n1,2234\n0.5,2000\nx,1\n");
  // Checking goes on after a mistake: one parse reports both tables, and both bad rows of the
  // second.
  const HostRun r = parse("play bad.csv\nplay back.csv\n");
  const std::string e = r.errors_text();
  EXPECT_TRUE(has(e, "bad.csv:1: AI_01.VALUE is a block output")) << e;
  EXPECT_TRUE(has(e, "back.csv:3: times must not go backwards, played from")) << e;
  EXPECT_TRUE(has(e, "back.csv:4: 'x' is not a time")) << e;
}

TEST_F(Host, RepeatAndIncludeWithParametersAreExpandedBeforeRunning) {
  file("start.qvs", "set RAW_06 = $RAW\nrun 1 cycle\nexpect AI_01.RAW == ${RAW}\n");
  // Each of the 3 rounds runs 2 cycles and checks once inside the include. With the final expect
  // that makes 6 cycles and 4 expectations.
  const HostRun r = run("repeat 3\n  include start.qvs RAW=2234\n  run 1 cycle\nend\nexpect AI_01.VALID == TRUE\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.expectations, 4u);
  EXPECT_EQ(r.result.cycles, 6u);
  EXPECT_EQ(r.result.failures, 0u) << r.output;
  // A mistake in an included file is told at its own line, and where it was included.
  file("broken.qvs", "run 1 cycle\nset RAW_06 = $MISSING\n");
  const HostRun bad = parse("include broken.qvs\nrepeat 2\nrun 1s\n");
  const std::string e = bad.errors_text();
  EXPECT_TRUE(has(e, "broken.qvs:2: parameter $MISSING is not given (include FILE MISSING=VALUE), included from ")) << e;
  EXPECT_TRUE(has(e, "scenario.qvs:2: this repeat has no 'end'")) << e;
}

// A state reached once (a timer a cycle short of its delay, a force under
// way) and several cases branched from it.
TEST_F(Host, ASnapshotBranchesSeveralCasesFromOneState) {
  // The snapshot is taken after 80 cycles, so one more cycle sets 16#08. The second case makes
  // both inputs equal in that cycle and the bit stays clear. The third sets nothing and gets 16#08
  // again, which shows that restore also brings back RAW_02 = 2274.
  const HostRun r = run(std::string(kPair) + "force ERR_10 = TRUE\nrun 8s\nsnapshot short\n"
                        "run 1 cycle\nexpect OO2_1.STATUS == 16#08\n"
                        "restore short\nexpect OO2_1.STATUS == 16#00\nset RAW_02 = 2234\nrun 1 cycle\n"
                        "expect OO2_1.STATUS == 16#00 and AI_06.STATUS == 16#11\n"
                        "restore short\nrun 1 cycle\nexpect OO2_1.STATUS == 16#08\nexpect errors 140 >= 1\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
  // 80 cycles at the snapshot plus 1 in the last branch; the cycles of the earlier branches are
  // not added.
  EXPECT_EQ(r.result.cycles, 81u);  // the cycle count and time come back with the state
  EXPECT_TRUE(has(r.output, "note: restored snapshot short: simulated time is 8.000 s again")) << r.output;
  // Snapshot names are checked while parsing, so a misspelt one is refused before any cycle runs.
  const HostRun bad = parse("restore nothing\n");
  EXPECT_TRUE(has(bad.errors_text(), ":1: no snapshot 'nothing' is taken before this line")) << bad.errors_text();
}

TEST_F(Host, AnIncludeThatIncludesItselfIsRefused) {
  // The file names itself, so only the depth limit ends the expansion.
  file("loop.qvs", "include loop.qvs\n");
  const HostRun r = parse("include loop.qvs\n");
  EXPECT_TRUE(has(r.errors_text(), "includes nest deeper than 16 files")) << r.errors_text();
}

}  // namespace
}  // namespace qvtest
