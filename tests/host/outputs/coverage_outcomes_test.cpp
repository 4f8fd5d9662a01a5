// Element coverage, outcome by outcome: which outcomes each kind of element
// has and which one a report counts, fed the reports one element at a time
// with the values the element left in the instance data; reports that are
// not an element's; merging; what the summary names as never seen; the
// report file read back.
#include <fstream>
#include <functional>
#include <iterator>

#include <nlohmann/json.hpp>

#include "coverage.h"
#include "host_fixture.h"

namespace qvtest {
namespace {

using Outcomes = std::vector<std::string>;
using Counts = std::vector<uint64_t>;

class CoverageOutcomes : public Host {
 protected:
  qvsim::Coverage cov{module(), map()};

  const qvsim::CoveredElement& element(const std::string& field) const {
    for (const auto& e : cov.elements())
      if (e.field == field) return e;
    throw std::runtime_error("no element " + field);
  }
  static qvsim::Element at(const std::string& field) {
    for (const auto& el : map().elements())
      if (el.name == field) return {el.code, el.offset, false, 1};
    throw std::runtime_error("no element " + field);
  }
  // The reports of one element as the module makes them: reached, executed,
  // an error report inside when its divisor is zero, left; the values it
  // left are written before it is left.
  void report(const std::string& field, std::vector<std::pair<std::string, uint64_t>> values = {},
              bool zero_divisor = false) {
    const qvsim::Element e = at(field);
    cov.on_enter(e, 1);
    cov.on_enter(e, 6);
    for (const auto& [name, raw] : values) module().write(var(name), raw);
    if (zero_divisor) cov.on_error(140, 0, &e);
    cov.on_exit(e);
  }
  uint64_t total_seen() const {
    uint64_t n = 0;
    for (const auto& e : cov.elements())
      for (uint64_t s : e.seen) n += s;
    return n;
  }
};

struct KindCase {
  const char* name;
  const char* field;     // the element
  const char* instance;  // "program" or its block instance
  const char* code;
  Outcomes outcomes;
  std::vector<std::pair<std::string, uint64_t>> values;  // what the element left
  bool zero_divisor;
  Counts seen;
};

class CoverageKinds : public CoverageOutcomes, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CoverageKinds, EachKindHasItsOutcomesAndCountsTheOneItSaw) {
  const KindCase& c = GetParam();
  report(c.field, c.values, c.zero_divisor);
  const auto& e = element(c.field);
  EXPECT_EQ(e.instance, c.instance);
  EXPECT_EQ(e.code, c.code);
  EXPECT_EQ(e.outcomes, c.outcomes);
  EXPECT_EQ(e.seen, c.seen);
  EXPECT_EQ(total_seen(), 1u);  // one report counts once, for its own element only
}

constexpr uint64_t kFloatLowByteSet = 0x3F80'0001;  // a REAL whose first byte is not 0
const Outcomes kBool{"TRUE", "FALSE"}, kBit{"bit set", "bit clear"}, kTimer{"Q TRUE", "Q FALSE"}, kRan{"ran"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, CoverageKinds,
    ::testing::Values(
        // A BOOL result: any byte but 0 is TRUE.
        KindCase{"BoolTrue", "AI_01.UNDER", "AI_01", "LT INT", kBool, {{"AI_01.UNDER", 1}}, false, {1, 0}},
        KindCase{"BoolFalse", "AI_01.UNDER", "AI_01", "LT INT", kBool, {{"AI_01.UNDER", 0}}, false, {0, 1}},
        KindCase{"BoolByte2IsTrue", "AI_01.UNDER", "AI_01", "LT INT", kBool, {{"AI_01.UNDER", 2}}, false, {1, 0}},
        KindCase{"BoolByte80IsTrue", "AI_01.UNDER", "AI_01", "LT INT", kBool, {{"AI_01.UNDER", 0x80}}, false, {1, 0}},
        KindCase{"BoolByteFFIsTrue", "AI_01.UNDER", "AI_01", "LT INT", kBool, {{"AI_01.UNDER", 0xFF}}, false, {1, 0}},
        KindCase{"ProgramBool", "ERR_AND_6B4", "program", "AND BOOL", kBool, {{"ERR_AND_6B4", 0}}, false, {0, 1}},
        // A status bit (SEL on BYTE): the byte it selected, its bit or 0.
        KindCase{"BitSet01", "AI_01.ST_UNDER", "AI_01", "SEL BYTE", kBit, {{"AI_01.ST_UNDER", 0x01}}, false, {1, 0}},
        KindCase{"BitSet02", "AI_01.ST_OVER", "AI_01", "SEL BYTE", kBit, {{"AI_01.ST_OVER", 0x02}}, false, {1, 0}},
        KindCase{"BitSet80", "AI_01.ST_PARAM", "AI_01", "SEL BYTE", kBit, {{"AI_01.ST_PARAM", 0x80}}, false, {1, 0}},
        KindCase{"BitClear", "AI_01.ST_PARAM", "AI_01", "SEL BYTE", kBit, {{"AI_01.ST_PARAM", 0}}, false, {0, 1}},
        // A SEL on REAL: by its selector, whatever the selected value.
        KindCase{"BranchTrue", "AI_01.VALUE_SEL", "AI_01", "SEL REAL",
                 Outcomes{"USE_SCALED TRUE branch", "USE_SCALED FALSE branch"},
                 {{"AI_01.USE_SCALED", 1}, {"AI_01.VALUE_SEL", 0}}, false, {1, 0}},
        KindCase{"BranchFalse", "AI_01.VALUE_SEL", "AI_01", "SEL REAL",
                 Outcomes{"USE_SCALED TRUE branch", "USE_SCALED FALSE branch"},
                 {{"AI_01.USE_SCALED", 0}, {"AI_01.VALUE_SEL", kFloatLowByteSet}}, false, {0, 1}},
        KindCase{"BranchAgainstAConstant", "MED_1.TERM_1", "MED_1", "SEL REAL",
                 Outcomes{"USE_1 TRUE branch", "USE_1 FALSE branch"}, {{"MED_1.USE_1", 0}}, false, {0, 1}},
        // A timer: by Q, not by IN (the field its record starts with).
        KindCase{"TimerQTrue", "OO2_1.TON_FAULT", "OO2_1", "TON", kTimer,
                 {{"OO2_1.TON_FAULT.Q", 1}, {"OO2_1.TON_FAULT.IN", 0}}, false, {1, 0}},
        KindCase{"TimerQFalse", "OO2_1.TON_FAULT", "OO2_1", "TON", kTimer,
                 {{"OO2_1.TON_FAULT.Q", 0}, {"OO2_1.TON_FAULT.IN", 1}}, false, {0, 1}},
        // A checked division: by the error report inside it, not by its result.
        KindCase{"Divided", "AI_01.QUOTIENT", "AI_01", "DIV REAL", Outcomes{"divided", "zero divisor (RAW_SPAN)"},
                 {{"AI_01.QUOTIENT", 0}}, false, {1, 0}},
        KindCase{"ZeroDivisor", "AI_01.QUOTIENT", "AI_01", "DIV REAL", Outcomes{"divided", "zero divisor (RAW_SPAN)"},
                 {{"AI_01.QUOTIENT", kFloatLowByteSet}}, true, {0, 1}},
        KindCase{"MedianZeroDivisor", "MED_2.AVERAGE", "MED_2", "DIV REAL",
                 Outcomes{"divided", "zero divisor (N_USED_R)"}, {}, true, {0, 1}},
        // Every other element: that it ran, whatever it left.
        KindCase{"DivisionByAConstantRan", "OO2_1.AVERAGE", "OO2_1", "DIV REAL", kRan, {}, true, {1}},
        KindCase{"RealResultRan", "AI_01.VALUE_SPAN", "AI_01", "SUB REAL", kRan, {{"AI_01.VALUE_SPAN", kFloatLowByteSet}}, false, {1}},
        KindCase{"ByteResultRan", "AI_01.STATUS_INT", "AI_01", "OR BYTE x5", kRan, {{"AI_01.STATUS_INT", 0x80}}, false, {1}},
        KindCase{"SelOnIntRan", "RED_1.STATE_1", "RED_1", "SEL INT", kRan, {}, false, {1}},
        KindCase{"ProgramIntRan", "RAW_I_1B0", "program", "UINT_TO_INT", kRan, {{"RAW_I_1B0", 0}}, false, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoverageOutcomes, AZeroDivisorIsForgottenAtTheElementsNextExecution) {
  report("AI_01.QUOTIENT", {}, true);
  report("AI_01.QUOTIENT");
  report("AI_01.QUOTIENT");
  report("AI_02.QUOTIENT", {}, true);
  EXPECT_EQ(element("AI_01.QUOTIENT").seen, (Counts{2, 1}));
  EXPECT_EQ(element("AI_02.QUOTIENT").seen, (Counts{0, 1}));  // each division keeps its own
}

TEST_F(CoverageOutcomes, AnErrorOutsideAnElementMarksNoDivision) {
  const qvsim::Element div = at("AI_01.QUOTIENT");
  const qvsim::Element block{807000, div.offset, true, 1};  // a function's report where a result lies
  cov.on_enter(div, 1);
  cov.on_enter(div, 6);
  cov.on_error(140, 0, nullptr);
  cov.on_error(140, 0, &block);
  cov.on_exit(div);
  EXPECT_EQ(element("AI_01.QUOTIENT").seen, (Counts{1, 0}));
}

TEST_F(CoverageOutcomes, ReportsThatAreNoElementsCountNothing) {
  const uint32_t size = map().data_size();
  std::vector<qvsim::Element> others = {
      {807000, at("AI_01.UNDER").offset, true, 1},  // a function's own, at an element's result
      {804000, 0, true, 0},                         // the program's own entry
      {849000, size, false, 1},                     // just past the instance data
      {849000, 0xFFFF'FFF0u, false, 1},
      {849000, var("AI_01.RAW").offset, false, 1},  // an offset no element writes
  };
  module().write(var("AI_01.UNDER"), 1);
  for (const auto& e : others) {
    cov.on_enter(e, 1);
    cov.on_enter(e, 6);
    cov.on_error(140, 0, &e);
    cov.on_exit(e);
  }
  EXPECT_EQ(total_seen(), 0u);
  // Nor do a kind-1 report alone or an element's kind-6 report: only its Exit counts.
  cov.on_enter(at("AI_01.UNDER"), 1);
  cov.on_enter(at("AI_01.UNDER"), 6);
  EXPECT_EQ(total_seen(), 0u);
}

// A real run: every element runs once per cycle, and RAW_06 = 600 (below
// RAW_MIN) holds AI_01 underrange and substituted throughout.
TEST_F(CoverageOutcomes, ARunCountsEachElementOncePerCycle) {
  const HostRun r = run("set RAW_06 = 600\nrun 3 cycles\nexpect AI_01.VALID == FALSE\n", 100'000'000, {&cov});
  ASSERT_TRUE(r.parsed) << r.errors_text();
  for (const auto& e : cov.elements()) {
    uint64_t n = 0;
    for (uint64_t s : e.seen) n += s;
    EXPECT_EQ(n, 3u) << e.field;
  }
  EXPECT_EQ(element("AI_01.UNDER").seen, (Counts{3, 0}));
  EXPECT_EQ(element("AI_01.OVER").seen, (Counts{0, 3}));
  EXPECT_EQ(element("AI_01.ST_UNDER").seen, (Counts{3, 0}));
  EXPECT_EQ(element("AI_01.ST_OVER").seen, (Counts{0, 3}));
  EXPECT_EQ(element("AI_01.VALUE_SEL").seen, (Counts{0, 3}));
  EXPECT_EQ(element("AI_01.QUOTIENT").seen, (Counts{3, 0}));
  EXPECT_EQ(element("AI_01.VALUE_SPAN").seen, (Counts{3}));
}

// Counted by hand from Z_FS06_AI_R's 28 elements: 12 BOOL results, five
// status bits, one SEL on REAL and one checked division with two outcomes
// each, nine that only run; the program's own 26: five AND on BOOL with
// two, 21 conversions and MAX that only run.
TEST_F(CoverageOutcomes, TheSummaryCountsPerInstanceAndNamesWhatWasNeverSeen) {
  const std::string fresh = cov.summary();
  EXPECT_NE(fresh.find("\nprogram     0 of   31 outcomes\n"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("\nAI_01       0 of   47 outcomes\n"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("    never seen: AI_01.UNDER (LT INT): TRUE\n"), std::string::npos);
  EXPECT_NE(fresh.find("    never seen: AI_01.VALUE_SPAN (SUB REAL): ran\n"), std::string::npos);
  const size_t prefix = std::string("element coverage: 0 of ").size();
  const std::string total = fresh.substr(prefix, fresh.find(' ', prefix) - prefix);

  report("AI_01.UNDER", {{"AI_01.UNDER", 1}});
  report("AI_01.UNDER", {{"AI_01.UNDER", 1}});  // seen twice is one outcome covered
  report("AI_01.QUOTIENT", {}, true);
  const std::string s = cov.summary();
  EXPECT_EQ(s.rfind("element coverage: 2 of " + total + " outcomes (", 0), 0u) << s;
  EXPECT_NE(s.find("\nAI_01       2 of   47 outcomes\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\nprogram     0 of   31 outcomes\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("never seen: AI_01.UNDER (LT INT): TRUE"), std::string::npos);
  EXPECT_NE(s.find("never seen: AI_01.UNDER (LT INT): FALSE\n"), std::string::npos);
  EXPECT_EQ(s.find("never seen: AI_01.QUOTIENT (DIV REAL): zero divisor (RAW_SPAN)"), std::string::npos);
  EXPECT_NE(s.find("never seen: AI_01.QUOTIENT (DIV REAL): divided\n"), std::string::npos);
  // One line per instance, in the order the cycle first reaches them.
  const size_t program = s.find("\nprogram "), ai1 = s.find("\nAI_01 "), ai2 = s.find("\nAI_02 ");
  ASSERT_NE(ai2, std::string::npos);
  EXPECT_LT(program, ai1);
  EXPECT_LT(ai1, ai2);
  EXPECT_EQ(s.find("\nAI_01 ", ai1 + 1), std::string::npos);
  EXPECT_EQ(s.find("\nprogram ", program + 1), std::string::npos);
}

TEST_F(CoverageOutcomes, TheReportFileHoldsEveryCountAndReadsBackTheSame) {
  report("AI_01.UNDER", {{"AI_01.UNDER", 1}});
  report("AI_01.QUOTIENT", {}, true);
  report("AI_01.QUOTIENT", {}, true);
  const auto j = nlohmann::json::parse(cov.json());
  EXPECT_EQ(j.at("format"), "qvsim element coverage");
  EXPECT_EQ(j.at("version"), 2);
  ASSERT_EQ(j.at("elements").size(), cov.elements().size());
  const nlohmann::json* found = nullptr;
  for (const auto& e : j.at("elements"))
    if (e.at("field") == "AI_01.UNDER") found = &e;
  ASSERT_NE(found, nullptr);
  const auto& under = *found;
  EXPECT_EQ(under.at("instance"), "AI_01");
  EXPECT_EQ(under.at("field"), "AI_01.UNDER");
  EXPECT_EQ(under.at("code"), "LT INT");
  EXPECT_EQ(under.at("outcomes"), (nlohmann::json{{"TRUE", 1}, {"FALSE", 0}}));
  std::string error;
  const auto back = qvsim::Coverage::parse_json(cov.json(), error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->elements.size(), cov.elements().size());
  for (size_t i = 0; i < back->elements.size(); ++i) {
    const auto &a = back->elements[i], &b = cov.elements()[i];
    ASSERT_EQ(a.instance, b.instance);
    ASSERT_EQ(a.field, b.field);
    ASSERT_EQ(a.code, b.code);
    ASSERT_EQ(a.outcomes, b.outcomes);  // in their order, not the file's key order
    ASSERT_EQ(a.seen, b.seen) << a.field;
  }
}

TEST_F(CoverageOutcomes, WhatIsNotAReportOfThisQvsimIsRefused) {
  const char* const refused[] = {
      R"({"format": "qvsim element coverage", "elements": []})",               // no version
      R"({"format": "qvsim element coverage", "version": 3, "elements": []})",  // a later one
      R"({"format": "qvsim element coverag", "version": 1, "elements": []})",
      R"({"version": 1, "elements": []})",
      R"({"format": "qvsim element coverage", "version": 1})",
      R"({"format": "qvsim element coverage", "version": 1, "elements": [{"instance": "program", "field": "X", "outcomes": {"ran": 1}}]})",
      R"({"format": "qvsim element coverage", "version": 1, "elements": [{"instance": "program", "field": "X", "code": "ADD REAL", "outcomes": {"ran": "1"}}]})",
      "",
  };
  for (const char* text : refused) {
    std::string error;
    EXPECT_FALSE(qvsim::Coverage::parse_json(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  const auto empty = qvsim::Coverage::parse_json(R"({"format": "qvsim element coverage", "version": 1, "elements": []})", error);
  ASSERT_TRUE(empty) << error;
  EXPECT_TRUE(empty->elements.empty());
}

// A negative count would wrap (so that a merge subtracts) and a fractional
// one would be cut: both are refused, as is a count past 2^64 - 1.
TEST_F(CoverageOutcomes, ACountThatIsNoWholeNumberIsRefused) {
  for (const char* count : {"-1", "0.5", "1e30", "18446744073709551616"}) {
    const std::string text = std::string(R"({"format": "qvsim element coverage", "version": 1, "elements": [)") +
                             R"({"instance": "program", "field": "X", "code": "ADD REAL", "outcomes": {"ran": )" + count + "}}]}";
    std::string error;
    EXPECT_FALSE(qvsim::Coverage::parse_json(text, error)) << count;
  }
}

TEST_F(CoverageOutcomes, MergedCountsAddUpOutcomeByOutcome) {
  qvsim::Coverage other(module(), map());
  report("AI_01.UNDER", {{"AI_01.UNDER", 1}});
  report("AI_01.UNDER", {{"AI_01.UNDER", 0}});
  other.on_enter(at("AI_01.UNDER"), 6);
  module().write(var("AI_01.UNDER"), 0);
  other.on_exit(at("AI_01.UNDER"));
  std::string error;
  ASSERT_TRUE(cov.merge(other.elements(), error)) << error;
  EXPECT_EQ(element("AI_01.UNDER").seen, (Counts{1, 2}));
  ASSERT_TRUE(cov.merge(cov.elements(), error)) << error;  // itself: every count doubled
  EXPECT_EQ(element("AI_01.UNDER").seen, (Counts{2, 4}));
  EXPECT_EQ(total_seen(), 6u);
}

// Counts that would wrap when added are refused, and nothing is added.
TEST_F(CoverageOutcomes, CountsThatWouldWrapAreRefusedWhole) {
  report("AI_01.UNDER", {{"AI_01.UNDER", 1}});
  std::vector<qvsim::CoveredElement> huge = cov.elements();
  for (auto& e : huge) e.seen.assign(e.seen.size(), UINT64_MAX);
  const std::vector<qvsim::CoveredElement> before = cov.elements();
  std::string error;
  EXPECT_FALSE(cov.merge(huge, error));
  EXPECT_NE(error.find("past 2^64 - 1"), std::string::npos) << error;
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(cov.elements()[i].seen, before[i].seen) << before[i].field;
}

// A report of other elements is refused whole: nothing of it is added,
// and the reason names both.
TEST_F(CoverageOutcomes, AReportOfOtherElementsIsRefusedWhole) {
  report("AI_01.UNDER", {{"AI_01.UNDER", 1}});
  const std::vector<qvsim::CoveredElement> mine = cov.elements();
  std::vector<qvsim::CoveredElement> base = mine;
  for (auto& e : base) e.seen.assign(e.seen.size(), 5);
  const size_t last = base.size() - 1;
  struct Change {
    const char* what;
    std::function<void(std::vector<qvsim::CoveredElement>&)> apply;
    const char* reason;
  };
  const Change changes[] = {
      {"instance", [&](auto& v) { v[last].instance = "RED_3"; }, "different elements"},
      {"field", [&](auto& v) { v[last].field = "RED_2.OTHER"; }, "different elements"},
      {"code", [&](auto& v) { v[last].code = "ADD REAL"; }, "different elements"},
      {"outcome name", [&](auto& v) { v[last].outcomes.back() = "something else"; }, "different elements"},
      {"outcome count", [&](auto& v) { v[last].outcomes.push_back("third"), v[last].seen.push_back(5); }, "different elements"},
      {"one element more", [&](auto& v) { v.push_back(v.back()); }, "different programs"},
      {"one element less", [&](auto& v) { v.pop_back(); }, "different programs"},
  };
  for (const Change& c : changes) {
    auto other = base;
    c.apply(other);
    std::string error;
    EXPECT_FALSE(cov.merge(other, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    for (size_t i = 0; i < mine.size(); ++i) ASSERT_EQ(cov.elements()[i].seen, mine[i].seen) << c.what;
  }
  auto renamed = base;
  renamed[last].field = "RED_2.OTHER";
  std::string error;
  EXPECT_FALSE(cov.merge(renamed, error));
  EXPECT_NE(error.find("(" + base[last].field + " and RED_2.OTHER)"), std::string::npos) << error;
}

// A report written by a qvsim over another variable map (here one element's
// code changed) is refused by one over this map.
TEST_F(CoverageOutcomes, AReportOfAnotherMapIsRefused) {
  std::ifstream in(QV_MAP_PATH, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string line = "element\t819000\t0x069\tAI_01.UNDER";  // the line's end is the map's own (CRLF on Windows)
  const size_t at_line = text.find(line);
  ASSERT_NE(at_line, std::string::npos);
  text.replace(at_line, line.size(), "element\t834000\t0x069\tAI_01.UNDER");
  std::string error;
  const auto other_map = qvsim::VariableMap::parse(text, "other.vars", error);
  ASSERT_TRUE(other_map) << error;
  qvsim::Coverage theirs(module(), *other_map);
  const auto report = qvsim::Coverage::parse_json(theirs.json(), error);
  ASSERT_TRUE(report) << error;
  EXPECT_FALSE(cov.merge(*report, error));
  EXPECT_NE(error.find("different elements (AI_01.UNDER and AI_01.UNDER)"), std::string::npos) << error;
}

}  // namespace
}  // namespace qvtest
