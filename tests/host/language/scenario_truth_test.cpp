// Scenarios, saved states and the runner refuse what they cannot do as
// written: a duration is whole cycles at the period its line will have, a
// saved state is sound and not only whole, expansion is bounded before it
// is made, and a played row holds before every cycle.
#include <functional>

#include "host_fixture.h"
#include "scenario_limits.h"
#include "state.h"

namespace qvtest {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Truth : public Host {
 protected:
  // Reads a scenario with the options given and, when it is accepted, runs
  // it with a runner of its own options.
  HostRun run_with(const std::string& text, const qvsim::ParseOptions& parse, const qvsim::RunnerOptions& options) const {
    HostRun r;
    auto s = qvsim::parse_scenario(file("scenario.qvs", text), map(), parse, r.errors);
    r.parsed = s.has_value();
    if (!s) return r;
    Captured out(dir_ / "output.txt");
    {
      qvsim::Dispatcher dispatcher(module());
      qvsim::Runner runner(module(), map(), dispatcher, options);
      qvsim::ConsoleReport console(out.file());
      dispatcher.subscribe(&console);
      r.result = runner.run(*s);
    }
    r.output = out.text();
    return r;
  }
  // A state as a run could leave it: 10 cycles of 100 ms, a force, a ramp
  // under way and error counts.
  qvsim::SimState sound_state() const {
    qvsim::SimState s;
    s.data.assign(map().data_size(), 0);
    s.elapsed_ns = 1'000'000'000;
    s.period_ns = 100'000'000;
    s.cycles = 10;
    s.forces = {{"ERR_01", 1}, {"AI_01.VALUE_SEL", 0x42480000}};
    s.ramps = {{"RAW_06", 100, 2000, 10, 3}};
    s.errors_total = {{140, 20}};
    s.errors_since_check = {{140, 2}};
    return s;
  }
  qvsim::ModuleIdentity identity() const {
    return {"1.0 \"test\"", "QV_PI_Analog-RED", map().data_size(), qvsim::layout_checksum(map())};
  }
  // The state sealed as a file of its own (a correct checksum) and read.
  std::optional<qvsim::SimState> reseal(const qvsim::SimState& s, std::string& why) const {
    return qvsim::parse_state(qvsim::state_bytes(s, identity()), identity(), map(), "edited.state", why);
  }
};

TEST_F(Truth, EveryDurationIsCheckedAtThePeriodItsLineWillHave) {
  // A restore brings the snapshot's period back; so must the check.
  struct Case {
    const char* text;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {"snapshot a\nperiod 50ms\nrun 50ms\nrestore a\nrun 50ms\n",
       ":5: run 50ms is not a whole number of cycles at a period of 100ms"},
      {"period 50ms\nsnapshot a\nperiod 100ms\nrun 100ms\nrestore a\nhold AI_01.VALID == FALSE for 50ms\n", ""},
      {"period 300ms\nsnapshot a\nperiod 100ms\nrestore a\nwait AI_01.VALID == TRUE within 100ms\n",
       ":5: within 100ms is not a whole number of cycles at a period of 300ms"},
      {"snapshot a\nperiod 300ms\nsnapshot a\nperiod 100ms\nrestore a\nramp RAW_06 from 0 to 10 over 200ms\n",
       ":6: over 200ms is not a whole number of cycles at a period of 300ms"},
  };
  for (const Case& c : cases) {
    const HostRun r = parse(c.text);
    if (*c.refusal == 0) EXPECT_TRUE(r.parsed) << c.text << r.errors_text();
    else EXPECT_TRUE(!r.parsed && has(r.errors_text(), c.refusal)) << c.text << r.errors_text();
  }
}

TEST_F(Truth, WhatASnapshotHadForcedOrPlayedIsWhatARestoreBringsBack) {
  // The force is back after the restore, so the set would be overwritten.
  const HostRun forced = parse("force RAW_06 = 1\nsnapshot a\nrelease RAW_06\nrestore a\nset RAW_06 = 2\n");
  EXPECT_TRUE(!forced.parsed && has(forced.errors_text(), ":5: RAW_06 is being forced")) << forced.errors_text();
  const HostRun released = run("snapshot a\nforce RAW_06 = 1\nrestore a\nset RAW_06 = 2\nrun 1 cycle\nexpect RAW_06 == 2\n");
  ASSERT_TRUE(released.parsed) << released.errors_text();
  EXPECT_EQ(released.result.failures, 0u) << released.output;
}

TEST_F(Truth, ADurationNoWholeNumberOfCyclesWhenItRunsStopsTheScenarioAsFailed) {
  // Checked at 100 ms, run at 300 ms: nothing may run fewer cycles than it says.
  const HostRun r = run_with("run 100ms\nhold AI_01.VALID == FALSE for 200ms\n", {100'000'000}, {300'000'000, 0, false});
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.outcome, qvsim::Outcome::Failed) << r.output;
  EXPECT_EQ(r.result.cycles, 0u);
  EXPECT_TRUE(has(r.output, "100ms is not a whole number of cycles at the period in force (300ms)")) << r.output;
}

TEST_F(Truth, AScenarioFromASavedStateIsCheckedAtTheStatesPeriodClockAndForces) {
  qvsim::SimState state = sound_state();
  state.period_ns = 300'000'000;
  const qvsim::ParseOptions from_state{100'000'000, 0, &state};
  struct Case {
    const char* text;
    const char* refusal;
  } cases[] = {
      {"run 100ms\n", ":1: run 100ms is not a whole number of cycles at a period of 300ms"},
      {"hold AI_01.VALID == FALSE for 200ms\n", ":1: for 200ms is not a whole number of cycles at a period of 300ms"},
      {"clock start 5 ticks\nrun 300ms\n", ":1: the scenario starts from a saved state, whose clock holds"},
      {"set ERR_01 = FALSE\n", ":1: ERR_01 is being forced"},
      {"release ERR_01\nset ERR_01 = FALSE\nrun 600ms\n", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    const bool parsed = qvsim::parse_scenario(file("s.qvs", c.text), map(), from_state, errors).has_value();
    std::string text;
    for (const std::string& e : errors) text += e + "\n";
    if (*c.refusal == 0) EXPECT_TRUE(parsed) << c.text << text;
    else EXPECT_TRUE(!parsed && has(text, c.refusal)) << c.text << text;
  }
  // Near the end of the clock's range, the scenario's own time counts from
  // the state's: a run that fits from t = 0 does not fit from there.
  state.period_ns = 100'000'000;
  state.clock_start = INT64_MAX - qvsim::ticks_for_ns(state.elapsed_ns) - 2 * qvsim::kTicksPerSecond;
  std::vector<std::string> errors;
  EXPECT_FALSE(qvsim::parse_scenario(file("s.qvs", "run 5s\n"), map(), from_state, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(has(errors[0], ":1: here the runtime clock could pass the largest TIME")) << errors[0];
}

TEST_F(Truth, PeriodArithmeticThatOverflowsIsRefusedBeforeItRuns) {
  // 2000000h is 7.2e18 ns: two cycles pass 2^63 ns.
  const int64_t huge = 2'000'000LL * 3600 * 1'000'000'000;
  for (const char* text : {"run 2 cycles\n", "run 1 cycle\nrun 1 cycle\n", "run 1 cycle\nwait AI_01.VALID == TRUE within 2000000h\n"}) {
    const HostRun r = parse(text, huge);
    EXPECT_TRUE(!r.parsed && has(r.errors_text(), "could pass the longest simulated time")) << text << r.errors_text();
  }
  EXPECT_TRUE(parse("run 1 cycle\n", huge).parsed);
}

TEST_F(Truth, ExpansionIsBoundedBeforeItIsMadeAndSaysWhichLimit) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "repeat 2\n";
  deep += "run 1 cycle\n";
  for (int i = 0; i < 20000; ++i) deep += "end\n";
  const HostRun nested = parse(deep);
  EXPECT_FALSE(nested.parsed);
  ASSERT_EQ(nested.errors.size(), 1u) << nested.errors_text();
  EXPECT_TRUE(has(nested.errors[0], "scenario.qvs:65: repeat blocks nest deeper than 64")) << nested.errors[0];

  // Three lines that include their own file: refused once, at the depth.
  const std::string self = file("self.qvs", "include self.qvs\ninclude self.qvs\ninclude self.qvs\n");
  std::vector<std::string> errors;
  EXPECT_FALSE(qvsim::parse_scenario(self, map(), {}, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(has(errors[0], "self.qvs:1: includes nest deeper than 16 files")) << errors[0];
  // Fan-out without recursion: 12 x 12 x 12 includes of files of one line.
  std::string twelve[3];
  for (int i = 0; i < 12; ++i) twelve[0] += "include b.qvs\n", twelve[1] += "include c.qvs\n", twelve[2] += "include d.qvs\n";
  const std::string wide = file("a.qvs", twelve[0]);
  file("b.qvs", twelve[1]);
  file("c.qvs", twelve[2]);
  file("d.qvs", "echo leaf\n");
  errors.clear();
  EXPECT_FALSE(qvsim::parse_scenario(wide, map(), {}, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(has(errors[0], "c.qvs:5: the scenario follows more than 1000 include lines in all")) << errors[0];
  // A file of mistakes included many times is told up to a bound.
  std::string mistakes;
  for (int i = 0; i < 400; ++i) mistakes += "nonsense\n";
  file("bad.qvs", mistakes);
  const HostRun told = parse("include bad.qvs\ninclude bad.qvs\ninclude bad.qvs\n");
  EXPECT_EQ(told.errors.size(), qvsim::ExpansionLimits::kMistakes + 1);
  EXPECT_TRUE(has(told.errors_text(), "bad.qvs:201: more than 1000 mistakes; the reading stops here"));

  // The multiplication is refused on the repeat line, before any copy.
  file("step.qvs", "repeat 1000\nrun 1 cycle\nend\n");
  const HostRun fan = parse("repeat 1000\ninclude step.qvs\nend\n");
  EXPECT_TRUE(!fan.parsed && has(fan.errors_text(), "scenario.qvs:1: repeat 1000 expands past 200000 commands"))
      << fan.errors_text();

  // A long flat file, as a long qvsim serve log, is read whatever its length.
  std::string flat;
  for (size_t i = 0; i < qvsim::ExpansionLimits::kExpanded + 10; ++i) flat += "echo x\n";
  EXPECT_TRUE(parse(flat).parsed);
}

TEST_F(Truth, AStateIsCheckedAsStrictlyAsAScenariosOwnValues) {
  std::string why;
  ASSERT_TRUE(reseal(sound_state(), why)) << why;
  struct Case {
    const char* name;
    std::function<void(qvsim::SimState&)> edit;
    const char* says;
  } cases[] = {
      {"a force outside its type", [](auto& s) { s.forces[0].raw = 0x1FF; }, "forces ERR_01 to the raw value 511"},
      {"a TIME past the ticks a scenario writes", [](auto& s) { s.forces[0] = {"OO2_1.DIFF_TIME", 1ull << 63}; },
       "forces OO2_1.DIFF_TIME to the raw value 9223372036854775808, which is no TIME"},
      {"a REAL NaN no scenario writes", [](auto& s) { s.forces[1].raw = 0x7F800001; }, "which is no REAL"},
      {"a force of a copy", [](auto& s) { s.forces[0].name = "AI_01.VALUE"; }, "forces AI_01.VALUE, which cannot be forced"},
      {"a force of no name", [](auto& s) { s.forces[0].name = "NOPE"; }, "'NOPE', which this map does not name"},
      {"a force twice", [](auto& s) { s.forces[1] = s.forces[0]; }, "forces ERR_01 twice"},
      {"a ramp outside its type", [](auto& s) { s.ramps[0].to = 70000; }, "between raw values that are no UINT"},
      {"a ramp of a result", [](auto& s) { s.ramps[0].name = "AI_01.VALUE"; }, "ramps AI_01.VALUE, which cannot be set"},
      {"a ramp of a BOOL", [](auto& s) { s.ramps[0].name = "ERR_04"; }, "ramps ERR_04, a BOOL"},
      {"a ramp already done", [](auto& s) { s.ramps[0].done = 10; }, "at step 10 of 10"},
      {"a ramp of no steps", [](auto& s) { s.ramps[0].cycles = 0, s.ramps[0].done = 0; }, "at step 0 of 0"},
      {"a ramp of a forced name", [](auto& s) { s.forces[0] = {"RAW_06", 5}; }, "ramps RAW_06, which it also forces"},
      {"a cycle count that wrapped", [](auto& s) { s.cycles = ~0ull; }, "18446744073709551615 cycles in 1.000 s"},
      {"cycles without time", [](auto& s) { s.elapsed_ns = 0; }, "10 cycles in 0.000 s"},
      {"a period below 1 ms", [](auto& s) { s.period_ns = 999'999; }, "a cycle period of 999999 ns"},
      {"a negative time", [](auto& s) { s.elapsed_ns = -1; }, "a negative simulated time"},
      {"a negative clock start", [](auto& s) { s.clock_start = -5; }, "a negative clock start"},
      {"time near 2^63 ns", [](auto& s) { s.elapsed_ns = INT64_MAX - 50'000'000; }, "not one more cycle fits"},
      {"a clock near the largest TIME", [](auto& s) { s.clock_start = INT64_MAX - 1'000'000; }, "not one more cycle fits"},
      {"more errors since the check than in all", [](auto& s) { s.errors_since_check[140] = 21; }, "more than in all"},
      {"errors since the check of no total", [](auto& s) { s.errors_since_check[7] = 1; }, "reports of error 7"},
  };
  for (const Case& c : cases) {
    qvsim::SimState s = sound_state();
    c.edit(s);
    why.clear();
    EXPECT_FALSE(reseal(s, why)) << c.name;
    EXPECT_TRUE(has(why, "edited.state: the state cannot be loaded: it holds ") && has(why, c.says)) << c.name << ": " << why;
  }
  // The REAL NaNs a scenario writes load.
  qvsim::SimState nan = sound_state();
  nan.forces[1].raw = 0xFFC00000;
  EXPECT_TRUE(reseal(nan, why)) << why;
}

TEST_F(Truth, ARampDownRoundsItsValuesHalfAwayFromZero) {
  struct Steps : qvsim::Listener {
    const qvsim::LoadedModule& m;
    const qvsim::Variable& v;
    std::vector<uint64_t> seen;
    Steps(const qvsim::LoadedModule& m, const qvsim::Variable& v) : m(m), v(v) {}
    void on_cycle_start(const qvsim::Where&) override { seen.push_back(m.read(v).raw); }
  } steps(module(), var("RAW_06"));
  qvsim::Dispatcher dispatcher(module());
  dispatcher.subscribe(&steps);
  qvsim::Runner runner(module(), map(), dispatcher, {100'000'000, 0, false});
  std::vector<std::string> errors;
  const auto s = qvsim::parse_scenario(file("s.qvs", "ramp RAW_06 from 110 to 100 over 400ms\nrun 500ms\n"), map(), {}, errors);
  ASSERT_TRUE(s);
  runner.run(*s);
  EXPECT_EQ(steps.seen, (std::vector<uint64_t>{108, 105, 103, 100, 100}));  // 107.5 and 102.5 round up
}

TEST(TruthTimes, SimulatedTimeIsShownToTheNanosecondOverItsWholeRange) {
  EXPECT_EQ(qvsim::format_seconds(INT64_MAX), "9223372036.854775807 s");
  EXPECT_EQ(qvsim::format_seconds(INT64_MAX - 775'807), "9223372036.854 s");
  EXPECT_EQ(qvsim::format_seconds(9'223'372'036'000'000'000), "9223372036.000 s");
  EXPECT_EQ(qvsim::format_seconds(-1'500'000'000), "-1.500 s");
  EXPECT_EQ(qvsim::format_seconds(8'100'000'001), "8.100000001 s");
}

TEST_F(Truth, OnlyARegularStateFileOfBoundedSizeIsRead) {
  std::string why;
  EXPECT_FALSE(qvsim::read_state(dir_.string(), identity(), map(), why));
  EXPECT_TRUE(has(why, "not a regular file")) << why;
#if !defined(_WIN32)
  EXPECT_FALSE(qvsim::read_state("/dev/zero", identity(), map(), why));
  EXPECT_TRUE(has(why, "/dev/zero: not a regular file")) << why;
#endif
  const std::string big = file("big.state", std::string(8u << 20, 'Q'));
  EXPECT_FALSE(qvsim::read_state(big, identity(), map(), why));
  EXPECT_TRUE(has(why, "too large for a state of this module (8388608 bytes, at most ")) << why;
  // A sound state written and read back whole is the same.
  const std::string path = (dir_ / "sound.state").string();
  ASSERT_TRUE(qvsim::write_state(path, sound_state(), identity(), why)) << why;
  const auto back = qvsim::read_state(path, identity(), map(), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->ramps.at(0).done, 3u);
  EXPECT_EQ(back->forces.at(1).raw, 0x42480000u);
}

TEST_F(Truth, APlayedRowHoldsBeforeEveryCycleAcrossInitAndRestore) {
  file("t.csv", "time,RAW_06\n0,2234\n0.3,669\n");
  const HostRun after_init = run("play t.csv\nrun 1 cycle\ninit\nrun 1 cycle\nexpect RAW_06 == 2234\n");
  ASSERT_TRUE(after_init.parsed) << after_init.errors_text();
  EXPECT_EQ(after_init.result.failures, 0u) << after_init.output;
  // A restore brings the table back with the row it had reached.
  const HostRun restored = run("play t.csv\nrun 1 cycle\nsnapshot a\nrun 3 cycles\nexpect RAW_06 == 669\n"
                               "restore a\ninit\nrun 1 cycle\nexpect RAW_06 == 2234\nrun 1 cycle\nexpect RAW_06 == 669\n");
  ASSERT_TRUE(restored.parsed) << restored.errors_text();
  EXPECT_EQ(restored.result.failures, 0u) << restored.output;
  // A name played again is the later table's.
  file("u.csv", "time,RAW_06\n0,1000\n");
  const HostRun again = run("play t.csv\nrun 1 cycle\nplay u.csv\nrun 5 cycles\nexpect RAW_06 == 1000\n");
  EXPECT_EQ(again.result.failures, 0u) << again.output;
}

TEST_F(Truth, ATableOrScenarioWithAByteOrderMarkIsRead) {
  file("t.csv", "\xEF\xBB\xBFtime,RAW_06\n0,2234\n");
  const HostRun r = run("\xEF\xBB\xBFplay t.csv\nrun 1 cycle\nexpect RAW_06 == 2234\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

}  // namespace
}  // namespace qvtest
