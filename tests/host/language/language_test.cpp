// The scenario language at its edges: when a table's rows take effect
// against the cycles, how repeat and include expand, and what the
// expansion refuses.
#include "host_fixture.h"

namespace qvtest {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each case plays table.csv (RAW_06, a host variable the program never
// writes) and reads RAW_06 after each cycle; expected values by hand.
struct TableCase {
  const char* name;
  const char* csv;
  int64_t period_ns;
  std::vector<unsigned> after_play_and_each_cycle;
};

// Tests here write files into folders of their own.
class Files : public Host {
 protected:
  std::string file(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    return Host::file(name, text);
  }
};

class PlayedTable : public Host, public ::testing::WithParamInterface<TableCase> {};

TEST_P(PlayedTable, AppliesTheLastRowReachedBeforeEachCycle) {
  const TableCase& c = GetParam();
  file("table.csv", c.csv);
  std::string scenario = "set RAW_06 = 1\nplay table.csv\nexpect RAW_06 == " +
                         std::to_string(c.after_play_and_each_cycle[0]) + "\n";
  for (size_t k = 1; k < c.after_play_and_each_cycle.size(); ++k)
    scenario += "run 1 cycle\nexpect RAW_06 == " + std::to_string(c.after_play_and_each_cycle[k]) + "\n";
  const HostRun r = run(scenario, c.period_ns);
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlayedTable,
    ::testing::Values(
        // A row at 0 is in the image at once; one exactly on a cycle's time is in that cycle.
        TableCase{"RowOnACycleTime", "time,RAW_06\n0,10\n0.2,20\n0.3s,30\n", 100'000'000, {10, 10, 20, 30, 30}},
        // The row at 0.05 s is reached by the first cycle (t = 0.1 s); the row at 0.1000001 s is not.
        TableCase{"RowJustPastACycle", "time,RAW_06\n0.05,10\n0.100000001,20\n", 100'000'000, {1, 10, 20, 20}},
        // A row a nanosecond after the play command waits for the first cycle.
        TableCase{"RowANanosecondIn", "time,RAW_06\n0.000000001,10\n", 100'000'000, {1, 10}},
        // Several rows inside one period: only the last of them shows.
        TableCase{"RowsInsideOnePeriod", "time,RAW_06\n0.01,10\n0.02,20\n0.09,30\n0.15,40\n", 100'000'000, {1, 30, 40}},
        // Rows at the same time: the later one holds.
        TableCase{"RowsAtTheSameTime", "time,RAW_06\n0,10\n0,11\n0.1,20\n0.1,21\n", 100'000'000, {11, 21, 21}},
        // The last row holds for ever; a table that ends inside the first period.
        TableCase{"LastRowInsideTheFirstPeriod", "time,RAW_06\n0.001,10\n0.002,20\n", 100'000'000, {1, 20, 20, 20}},
        // Times as durations and with blank and comment lines between rows, at another period.
        TableCase{"DurationsAtAnotherPeriod", "time,RAW_06\n\n# warm-up\n50ms,10\n 100ms , 20\n250ms,30\n", 50'000'000,
                  {1, 10, 20, 20, 20, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Host, ATablePlayedLaterCountsFromItsOwnPlayCommand) {
  file("table.csv", "time,RAW_06\n0,10\n0.2,20\n");
  const HostRun r = run("run 3 cycles\nplay table.csv\nexpect RAW_06 == 10\nrun 1 cycle\nexpect RAW_06 == 10\n"
                        "run 1 cycle\nexpect RAW_06 == 20\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

// A restore takes the table back to where it was at the snapshot: the rows
// after it are played again.
TEST_F(Host, ARestoreRewindsAPlayedTable) {
  file("table.csv", "time,RAW_06\n0,10\n0.2,20\n0.4,40\n");
  const HostRun r = run("play table.csv\nrun 1 cycle\nsnapshot s\nrun 3 cycles\nexpect RAW_06 == 40\nrestore s\n"
                        "expect RAW_06 == 10\nrun 1 cycle\nexpect RAW_06 == 20\nrun 2 cycles\nexpect RAW_06 == 40\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;
}

// Only reason 1 says that it initialises everything; each name says which it is.
TEST_F(Host, OnlyAWarmInitCarriesANote) {
  const std::pair<const char*, const char*> cases[] = {
      {"init", nullptr}, {"init cold", nullptr}, {"init reason 0", nullptr},
      {"init reason 1", "note: init reason 1: the runtime initialises everything"},
      {"init warm", "note: init warm is init reason 1: the runtime initialises everything"},
  };
  for (const auto& [line, note] : cases) {
    const HostRun r = run(std::string(line) + "\nrun 1 cycle\nexpect RAW_06 == 0\n");
    ASSERT_TRUE(r.parsed) << r.errors_text();
    if (note) EXPECT_TRUE(has(r.output, note)) << line << "\n" << r.output;
    else EXPECT_FALSE(has(r.output, "note:")) << line << "\n" << r.output;
  }
}

// A write conflicts with a ramp of the same name only.
TEST_F(Host, AWriteDuringARampConflictsOnlyWithItsOwnName) {
  const HostRun others = run("ramp RAW_06 from 100 to 110 over 400ms\nset RAW_02 = 2274\nforce ERR_04 = TRUE\n"
                             "ramp RAW_0C from 1 to 3 over 200ms\nrun 1 cycle\nexpect RAW_02 == 2274 and ERR_04 == TRUE\n");
  ASSERT_TRUE(others.parsed) << others.errors_text();
  EXPECT_EQ(others.result.failures, 0u) << others.output;
  const HostRun own = run("ramp RAW_06 from 100 to 110 over 400ms\nrun 1 cycle\nset RAW_06 = 5\nrun 1 cycle\n"
                          "expect RAW_06 == 105\n");
  EXPECT_EQ(own.result.failures, 1u) << own.output;
  EXPECT_TRUE(has(own.output, ":3: RAW_06 is still ramping; this write would be overwritten")) << own.output;
}

TEST_F(Host, AFailedErrorCheckSaysWhatItExpectedAndCounted) {
  const HostRun r = run("run 2 cycles\nexpect errors 140 == 0\nrun 1 cycle\nexpect errors < 2\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 2u);
  EXPECT_TRUE(has(r.output, ":2: expected errors 140 == 0, actual 4 error 140 reports since the last check")) << r.output;
  EXPECT_TRUE(has(r.output, ":4: expected errors < 2, actual 2 error reports since the last check")) << r.output;
}

TEST_F(Host, ATablesMistakesAreToldAtTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"time,RAW_06\n0,1,2\n", "t.csv:2: expected 2 fields, found 3"},
      {"time,RAW_06\n0,\n", "t.csv:2: '' is not a whole number for RAW_06"},
      {"time,RAW_06\n0,70000\n", "t.csv:2: '70000' is out of range for UINT"},
      {"time,RAW_06\n", "t.csv:1: the table has no rows"},
      {"RAW_06,time\n0,1\n", "t.csv:1: the first line names the columns"},
      {"time\n0\n", "t.csv:1: the first line names the columns"},
      {"time,RAW_06\n1,1\n0.999999999,2\n", "t.csv:3: times must not go backwards"},
      {"time,RAW_06\n-1,1\n", "t.csv:2: '-1' is not a time"},
      {"time,NO_SUCH\n0,1\n", "t.csv:1: unknown name 'NO_SUCH'"},
  };
  for (const auto& [csv, says] : cases) {
    file("t.csv", csv);
    const HostRun r = parse("play t.csv\n");
    EXPECT_FALSE(r.parsed) << csv;
    EXPECT_TRUE(has(r.errors_text(), says)) << csv << "\n" << r.errors_text();
  }
  // Rows at the same time, and a column named time_s, are taken.
  file("t.csv", "time_s,RAW_06\n1,1\n1,2\n");
  EXPECT_TRUE(parse("play t.csv\n").parsed);
}

// A parameter's name runs to the first character that is not a letter, a
// digit or an underscore; ${NAME} ends where the brace does.
TEST_F(Files, IncludeParametersAreReplacedByTheirWholeName) {
  file("lib/part.qvs", "set RAW_0$N = ${V}4\nset RAW_$TWO_DIGITS = $V_RAW\nrun 1 cycle\n"
                       "expect RAW_06 == ${V}4 and RAW_02 == $V_RAW\n");
  const HostRun r = run("include lib/part.qvs N=6 V=223 TWO_DIGITS=02 V_RAW=2274\nexpect AI_01.RAW == 2234\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.expectations, 2u);
  EXPECT_EQ(r.result.failures, 0u) << r.output;

  const std::pair<const char*, const char*> refused[] = {
      {"set RAW_06 = $RAWX\n", "parameter $RAWX is not given"},  // $RAW is given, $RAWX is another name
      {"set RAW_06 = ${RAW\n", "'$' must start a parameter"},
      {"set RAW_06 = ${RAW-1}\n", "'$' must start a parameter"},  // a brace that is not right after the name
      {"set RAW_06 = $\n", "'$' must start a parameter"},
      {"set RAW_06 = ${}\n", "'$' must start a parameter"},
      {"set RAW_06 = $-1\n", "'$' must start a parameter"},
  };
  for (const auto& [line, says] : refused) {
    file("one.qvs", line);
    const HostRun bad = parse("include one.qvs RAW=1\n");
    EXPECT_FALSE(bad.parsed) << line;
    EXPECT_TRUE(has(bad.errors_text(), says)) << line << bad.errors_text();
  }
  // A name ends at ${NAME}'s brace or at any other character.
  file("tail.qvs", "echo ${A}$B ${A}B-$B. end\n");
  const HostRun echoed = run("include tail.qvs A=x B=y\n");
  ASSERT_TRUE(echoed.parsed) << echoed.errors_text();
  EXPECT_TRUE(has(echoed.output, "xy xB-y. end")) << echoed.output;
}

TEST_F(Host, IncludeArgumentsMustBeNameEqualsValue) {
  file("one.qvs", "run 1 cycle\n");
  for (const char* arg : {"=1", "V=", "V", "==1"}) {
    const HostRun r = parse(std::string("include one.qvs ") + arg + "\n");
    EXPECT_FALSE(r.parsed) << arg;
    EXPECT_TRUE(has(r.errors_text(), "is not a parameter (write NAME=VALUE)")) << arg << r.errors_text();
  }
  EXPECT_TRUE(parse("include one.qvs V=a=b\n").parsed);  // the first '=' splits
  const HostRun bare = parse("include\n");
  EXPECT_TRUE(has(bare.errors_text(), ":1: write: include FILE [NAME=VALUE ...]")) << bare.errors_text();
}

// Each file's paths are from its own folder; a nested include gets only the
// parameters written on its own line (which may pass its caller's on).
TEST_F(Files, NestedIncludesResolveFromEachFilesOwnFolder) {
  file("a/outer.qvs", "include b/inner.qvs RAW=$RAW\nplay b/table.csv\nrun 1 cycle\n");
  file("a/b/inner.qvs", "set RAW_02 = $RAW\n");
  file("a/b/table.csv", "time,RAW_06\n0,2234\n");
  const HostRun r = run("include a/outer.qvs RAW=2274\nexpect RAW_02 == 2274 and RAW_06 == 2234\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.failures, 0u) << r.output;

  file("a/leaky.qvs", "include b/inner.qvs\n");
  const HostRun leaky = parse("include a/leaky.qvs RAW=1\n");
  EXPECT_TRUE(has(leaky.errors_text(), "b/inner.qvs:1: parameter $RAW is not given")) << leaky.errors_text();
  EXPECT_TRUE(has(leaky.errors_text(), "included from " + (dir_ / "a/leaky.qvs").string() + ":1, included from ")) << leaky.errors_text();
}

TEST_F(Host, IncludesNestSixteenDeepAndNoDeeper) {
  // scenario.qvs includes f1, f1 includes f2, ... f16 is the sixteenth file deep.
  for (int k = 1; k <= 17; ++k)
    file("f" + std::to_string(k) + ".qvs", k < 16 ? "include f" + std::to_string(k + 1) + ".qvs\n"
                                                  : k == 16 ? "run 1 cycle\n" : "");
  EXPECT_TRUE(parse("include f1.qvs\n").parsed) << parse("include f1.qvs\n").errors_text();
  file("f16.qvs", "include f17.qvs\n");
  const HostRun deep = parse("include f1.qvs\n");
  EXPECT_TRUE(has(deep.errors_text(), "f16.qvs:1: includes nest deeper than 16 files")) << deep.errors_text();
}

TEST_F(Host, RepeatsNestAndMultiply) {
  const HostRun r = run("repeat 2\n  repeat 3\n    run 1 cycle\n  end\n  run 2 cycles\nend\nrepeat 1\nrun 1 cycle\nend\n"
                        "expect AI_01.VALID == FALSE\n");
  ASSERT_TRUE(r.parsed) << r.errors_text();
  EXPECT_EQ(r.result.cycles, 2u * (3u + 2u) + 1u);
  const std::pair<const char*, const char*> refused[] = {
      {"repeat 0\nrun 1 cycle\nend\n", ":1: write: repeat N (N from 1 to 1000000)"},
      {"repeat 1000001\nrun 1 cycle\nend\n", ":1: write: repeat N"},
      {"repeat -1\nrun 1 cycle\nend\n", ":1: write: repeat N"},
      {"repeat 2 times\nrun 1 cycle\nend\n", ":1: write: repeat N"},
      {"repeat 2\nrun 1 cycle\n", ":1: this repeat has no 'end'"},
      {"run 1 cycle\nend\n", ":2: 'end' without a 'repeat'"},
      {"repeat 2\nrun 1 cycle\nend now\n", ":3: write: end"},
  };
  for (const auto& [text, says] : refused) {
    const HostRun bad = parse(text);
    EXPECT_FALSE(bad.parsed) << text;
    EXPECT_TRUE(has(bad.errors_text(), says)) << text << bad.errors_text();
  }
}

TEST_F(Host, CommandsThatCannotRunAsWrittenAreRefusedAtTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"wait AI_01.VALID == TRUE between 8.1s and 7.9s\n", ":1: the window 8.1s to 7.9s ends before it starts"},
      {"wait AI_01.VALID == TRUE between 1s or 2s\n", ":1: write: wait CONDITION between A and B"},
      {"wait AI_01.VALID == TRUE within 1s 2s\n", ":1: write: wait CONDITION within DURATION"},
      {"hold AI_01.VALID == TRUE\n", ":1: write: hold CONDITION for DURATION"},
      {"wait AI_01.VALID ~ TRUE within 1s\n", ":1: unknown comparison '~'"},
      {"ramp NO_SUCH from 1 to 2 over 1s\n", ":1: unknown name 'NO_SUCH'"},
      {"ramp ERR_04 from FALSE to TRUE over 1s\n", ":1: a BOOL cannot ramp"},
      {"ramp RAW_06 from 1 to 70000 over 1s\n", ":1: '70000' is out of range for UINT"},
      {"ramp RAW_06 from 1 to 2 during 1s\n", ":1: write: ramp NAME from A to B over DURATION"},
      {"release NO_SUCH\n", ":1: unknown name 'NO_SUCH'"},
      {"set NO_SUCH = 1\n", ":1: unknown name 'NO_SUCH'"},
      {"play\n", ":1: write: play FILE.csv"},
      {"period 999us\n", ":1: a cycle period of 999us is too short"},
      {"clock start 9223372036854775808 ticks\n", ":1: the clock start 9223372036854775808 is past the largest TIME"},
      {"expect errors 140 == -1\n", ":1: write: expect errors OP COUNT"},
      {"expect errors ~ 1\n", ":1: write: expect errors OP COUNT"},
  };
  for (const auto& [text, says] : cases) {
    const HostRun r = parse(text);
    EXPECT_FALSE(r.parsed) << text;
    EXPECT_TRUE(has(r.errors_text(), says)) << text << r.errors_text();
  }
  // The edges that are taken.
  for (const char* text : {"wait AI_01.VALID == TRUE between 8s and 8s\n", "period 1ms\nrun 1ms\n",
                           "clock start 9223372036854775807 ticks\n", "expect errors 140 == 0\n",
                           "expect errors >= 1000000\n"})
    EXPECT_TRUE(parse(text).parsed) << text << parse(text).errors_text();
}

// What repeat and include make is limited to 200,000 commands; the file's own
// lines are not (a long log replays whatever its length).
TEST_F(Host, RepeatAndIncludeMakeTwoHundredThousandCommandsAndNoMore) {
  EXPECT_TRUE(parse("repeat 200000\necho x\nend\n").parsed);
  EXPECT_TRUE(parse("echo x\nrepeat 200000\necho x\nend\necho y\n").parsed);
  const HostRun over = parse("echo x\nrepeat 200001\necho x\nend\n");
  EXPECT_TRUE(has(over.errors_text(), ":2: repeat 200001 expands past 200000 commands")) << over.errors_text();
  const HostRun second = parse("repeat 100000\necho x\nend\nrepeat 100001\necho x\nend\n");
  EXPECT_TRUE(has(second.errors_text(), ":4: repeat 100001 expands past 200000 commands")) << second.errors_text();
}

}  // namespace
}  // namespace qvtest
