// MC/DC in the coverage recorder and its reports: a decision's Exit counted
// by its operands' and result's bytes; the JSON written and read back, bad
// decisions refused; merges refused across modules and between MC/DC and
// element-only reports; the summary's lines.
#include <nlohmann/json.hpp>

#include "coverage.h"
#include "coverage_report.h"
#include "host_fixture.h"

namespace qvtest {
namespace {

// Feeds hand-made element Exits to a coverage recorder with decisions switched on, then checks the
// counts, the JSON, merges and the summary text. The helpers build on each other: no_warn calls
// exit, which writes raw bytes into the module's instance data and then reports the Exit at the
// element that at() looks up in the map. The recorder reads operands and result from that memory,
// so values must be written before on_exit. Recorders made inside a test share this module, and
// bytes left by one Exit stay for the next.
class CoverageMcdc : public Host {
 protected:
  qvsim::Coverage cov{module(), map(), true};

  // Throws on an unknown field, because a misspelt name would otherwise give a test that counts
  // nothing.
  static qvsim::Element at(const std::string& field) {
    for (const auto& el : map().elements())
      if (el.name == field) return {el.code, el.offset, false, 1};
    throw std::runtime_error("no element " + field);
  }
  // An element's Exit with these values left in the instance data.
  void exit(qvsim::Coverage& c, const std::string& field, const std::vector<std::pair<std::string, uint64_t>>& values) {
    // The result is just another written byte, so a test can also leave one that contradicts the
    // operands.
    for (const auto& [name, raw] : values) module().write(var(name), raw);
    c.on_exit(at(field));
  }
  // The reference points into r, so the report has to be held in a variable for as long as the
  // decision is used.
  const qvsim::CoveredDecision& decision(const qvsim::CoverageReport& r, const std::string& field) const {
    for (const auto& d : r.decisions)
      if (d.field == field) return d;
    throw std::runtime_error("no decision " + field);
  }
  // NO_WARN_INT = VALID_INT AND NOT TON_WARN.Q of OO2_2, at its Exit.
  void no_warn(qvsim::Coverage& c, uint64_t valid, uint64_t warn, uint64_t result) {
    exit(c, "OO2_2.NO_WARN_INT", {{"OO2_2.VALID_INT", valid}, {"OO2_2.TON_WARN.Q", warn}, {"OO2_2.NO_WARN_INT", result}});
  }
};

TEST_F(CoverageMcdc, ADecisionsExitCountsItsOperandsAndResultByValue) {
  no_warn(cov, 1, 1, 0);
  no_warn(cov, 1, 1, 0);
  no_warn(cov, 1, 0, 1);
  exit(cov, "OO2_2.BOTH_VALID", {{"OO2_2.VALID_1", 1}, {"OO2_2.VALID_2", 0}, {"OO2_2.BOTH_VALID", 0}});
  // Adds nothing to the total of 4 below, which is three Exits of NO_WARN_INT and one of
  // BOTH_VALID.
  exit(cov, "OO2_2.WARN_DIFF", {{"OO2_2.WARN_DIFF", 1}});  // no decision
  const auto r = cov.report();
  const auto& d = decision(r, "OO2_2.NO_WARN_INT");
  // Two operands and a result give 2^3 = 8 slots. The Exit (1, 1, 0) has index 1 + 2 = 3 and was
  // fed twice; (1, 0, 1) has index 1 + 4 = 5. The index takes TON_WARN.Q as stored, before its
  // negation.
  ASSERT_EQ(d.seen.size(), 8u);
  // bit 0 VALID_INT, bit 1 TON_WARN.Q, bit 2 the result
  EXPECT_EQ(d.seen, (std::vector<uint64_t>{0, 0, 0, 2, 0, 1, 0, 0}));
  EXPECT_EQ(d.op, "AND");
  EXPECT_EQ(d.code, "AND BOOL");
  EXPECT_TRUE(d.operands[1].negated);
  EXPECT_EQ(d.operands[1].field, "OO2_2.TON_WARN.Q");
  // Between slots 3 and 5 only TON_WARN.Q changes and the result flips, which shows its effect.
  // VALID_INT was TRUE throughout, so it has no pair.
  EXPECT_TRUE(d.conditions[1].unique_cause);
  EXPECT_FALSE(d.conditions[0].unique_cause);
  EXPECT_EQ(decision(r, "OO2_2.BOTH_VALID").seen[0b001], 1u);
  uint64_t total = 0;
  for (const auto& x : r.decisions)
    for (uint64_t n : x.seen) total += n;
  EXPECT_EQ(total, 4u);
  // Decisions that never ran are in the report too: only two were fed here.
  EXPECT_EQ(r.decisions.size(), 77u);
  // Without --mcdc no decision is recorded, and the JSON has none.
  qvsim::Coverage plain(module(), map());
  no_warn(plain, 1, 1, 0);
  EXPECT_TRUE(plain.decisions().empty());
  EXPECT_FALSE(nlohmann::json::parse(plain.json()).contains("decisions"));
  EXPECT_EQ(plain.summary().find("MC/DC"), std::string::npos);
}

TEST_F(CoverageMcdc, TheJsonNamesModuleScenariosAndDecisionsAndReadsBack) {
  no_warn(cov, 1, 1, 0);
  no_warn(cov, 0, 1, 0);
  cov.name_module("QV_PI_Analog-RED", "1.2", "ab12");
  cov.add_scenarios({"a.qvs", "b.qvs"});
  // b.qvs is named in both calls and must appear once in the list.
  cov.add_scenarios({"b.qvs", "c.qvs"});
  const auto j = nlohmann::json::parse(cov.json());
  EXPECT_EQ(j.at("version"), 2);
  EXPECT_EQ(j.at("module"), (nlohmann::json{{"program", "QV_PI_Analog-RED"}, {"version", "1.2"}, {"sha256", "ab12"}}));
  EXPECT_EQ(j.at("scenarios"), (nlohmann::json{"a.qvs", "b.qvs", "c.qvs"}));
  const nlohmann::json* found = nullptr;
  for (const auto& d : j.at("decisions"))
    if (d.at("field") == "OO2_2.NO_WARN_INT") found = &d;
  ASSERT_NE(found, nullptr);
  const auto& d = *found;
  EXPECT_EQ(d.at("operator"), "AND");
  EXPECT_EQ(d.at("operands")[1], (nlohmann::json{{"field", "OO2_2.TON_WARN.Q"}, {"negated", true}}));
  // Only combinations that occurred are written, in slot order and not in the order they ran: (0,
  // 1, 0) is slot 2 and comes before (1, 1, 0) in slot 3, though it was fed second.
  EXPECT_EQ(d.at("seen"), (nlohmann::json{{{"operands", {false, true}}, {"result", false}, {"count", 1}},
                                          {{"operands", {true, true}}, {"result", false}, {"count", 1}}}));
  // Neither condition shown: VALID_INT's pair is neither seen; TON_WARN.Q's
  // partner of the seen (TRUE, TRUE) is (TRUE, FALSE).
  EXPECT_EQ(d.at("conditions")[1], (nlohmann::json{{"field", "OO2_2.TON_WARN.Q"}, {"unique_cause", false}, {"masking", false},
                                                   {"needed", {true, false}}, {"pairs_with", {true, true}}}));
  // FALSE is the right result for both evaluations, as TON_WARN.Q TRUE makes the AND false
  // whatever VALID_INT is.
  EXPECT_EQ(d.at("inconsistent"), nlohmann::json::array());
  std::string error;
  const auto back = qvsim::Coverage::parse_json(cov.json(), error);
  ASSERT_TRUE(back) << error;
  // Writing the parsed report again must give the same text, so a field lost or changed in reading
  // shows up here.
  EXPECT_EQ(qvsim::coverage_json(*back), cov.json());
  // Version 1: elements only.
  auto v1 = nlohmann::json::parse(qvsim::Coverage(module(), map()).json());
  // Starts from a recorder without MC/DC, whose JSON has no decisions, and drops the two keys that
  // version 1 may lack.
  v1["version"] = 1;
  v1.erase("module");
  v1.erase("scenarios");
  const auto old = qvsim::Coverage::parse_json(v1.dump(), error);
  ASSERT_TRUE(old) << error;
  EXPECT_FALSE(old->mcdc);
  EXPECT_TRUE(old->module_sha256.empty() && old->scenarios.empty());
  // The element list is the same with and without MC/DC.
  EXPECT_EQ(old->elements.size(), cov.elements().size());
}

TEST_F(CoverageMcdc, BadDecisionsInAReportAreRefused) {
  // The cases below edit seen[0], which exists only because of this evaluation.
  no_warn(cov, 1, 1, 0);
  const auto good = nlohmann::json::parse(cov.json());
  size_t k = 0;
  while (good["decisions"][k]["field"] != "OO2_2.NO_WARN_INT") ++k;
  struct Case {
    const char* what;
    // Receives the one decision at index k, not the whole report.
    std::function<void(nlohmann::json&)> change;
    const char* says;
  };
  const Case cases[] = {
      {"three operand values", [](auto& d) { d["seen"][0]["operands"].push_back(true); }, "has 3 operand values, the decision 2"},
      {"one operand value", [](auto& d) { d["seen"][0]["operands"].erase(1); }, "has 1 operand values"},
      {"an unknown operator", [](auto& d) { d["operator"] = "XOR"; }, "the operator 'XOR', not AND or OR"},
      {"a negative count", [](auto& d) { d["seen"][0]["count"] = -1; }, "not a whole number of zero or more"},
      {"a fractional count", [](auto& d) { d["seen"][0]["count"] = 0.5; }, "not a whole number of zero or more"},
      {"an evaluation twice", [](auto& d) { d["seen"].push_back(d["seen"][0]); }, "is given twice"},
      {"one operand", [](auto& d) { d["operands"].erase(1); }, "has 1 operands, not 2 to 8"},
      {"a result no boolean", [](auto& d) { d["seen"][0]["result"] = 1; }, "not a coverage report"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that only one thing is wrong at a time and the reason can be
    // matched to it.
    auto j = good;
    c.change(j["decisions"][k]);
    std::string error;
    EXPECT_FALSE(qvsim::Coverage::parse_json(j.dump(), error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  // The module entry may be absent in version 1 but not in version 2.
  auto no_module = good;
  no_module.erase("module");
  std::string error;
  EXPECT_FALSE(qvsim::Coverage::parse_json(no_module.dump(), error));
}

TEST_F(CoverageMcdc, MergesAddDecisionsAndRefuseOtherModulesAndMixedReports) {
  qvsim::Coverage a(module(), map(), true), b(module(), map(), true), plain(module(), map());
  no_warn(a, 1, 1, 0);
  a.name_module("P", "1", "aaaa");
  a.add_scenarios({"x.qvs", "y.qvs"});
  no_warn(b, 1, 0, 1);
  b.name_module("P", "1", "aaaa");
  b.add_scenarios({"y.qvs", "z.qvs"});
  std::string error;
  // cov has no module name of its own and takes over that of the first report merged, which the
  // next ones are then held against.
  ASSERT_TRUE(cov.merge(a.report(), error)) << error;
  ASSERT_TRUE(cov.merge(b.report(), error)) << error;
  const auto r = cov.report();
  EXPECT_EQ(r.module_sha256, "aaaa");
  EXPECT_EQ(r.scenarios, (std::vector<std::string>{"x.qvs", "y.qvs", "z.qvs"}));
  // Slot 3 comes from a and slot 5 from b; neither alone holds a pair for TON_WARN.Q.
  EXPECT_EQ(decision(r, "OO2_2.NO_WARN_INT").seen, (std::vector<uint64_t>{0, 0, 0, 1, 0, 1, 0, 0}));
  EXPECT_TRUE(decision(r, "OO2_2.NO_WARN_INT").conditions[1].unique_cause);  // shown by the two together
  const std::string before = cov.json();
  auto other_module = b.report();
  other_module.module_sha256 = "bbbb";
  EXPECT_FALSE(cov.merge(other_module, error));
  EXPECT_NE(error.find("different modules (SHA-256 aaaa and bbbb)"), std::string::npos) << error;
  EXPECT_FALSE(cov.merge(plain.report(), error));
  EXPECT_NE(error.find("one report has MC/DC and the other has not"), std::string::npos) << error;
  auto renamed = b.report();
  // The fields still match; a different negation alone makes it another decision.
  renamed.decisions[3].operands[0].negated = !renamed.decisions[3].operands[0].negated;
  EXPECT_FALSE(cov.merge(renamed, error));
  EXPECT_NE(error.find("different decisions"), std::string::npos) << error;
  auto huge = b.report();
  // With every slot at the maximum, a single count in cov's last decision overflows, whichever
  // slot it is in. Being the last decision, it would also expose a merge that adds earlier entries
  // before it finds the overflow.
  huge.decisions.back().seen.assign(huge.decisions.back().seen.size(), UINT64_MAX);
  // The empty list writes nothing: the Exit counts whatever bytes are in memory, which is enough
  // here.
  no_warn(cov, 1, 1, 0), exit(cov, huge.decisions.back().field, {});
  const std::string counted = cov.json();
  EXPECT_FALSE(cov.merge(huge, error));
  EXPECT_NE(error.find("past 2^64 - 1"), std::string::npos) << error;
  EXPECT_EQ(cov.json(), counted);  // nothing of a refused report added
  // Shows that the JSON does change when counts are added, so the equality above means something.
  EXPECT_NE(before, counted);
}

TEST_F(CoverageMcdc, TheSummaryWritesOutWhatEachDecisionNeedsAndWhatCannotBe) {
  no_warn(cov, 1, 0, 1);
  // A result the decision cannot give: both valid, yet BOTH_VALID FALSE.
  exit(cov, "OO2_2.BOTH_VALID", {{"OO2_2.VALID_1", 1}, {"OO2_2.VALID_2", 1}, {"OO2_2.BOTH_VALID", 0}});
  const std::string s = cov.summary();
  // A condition needs two evaluations that differ in the result. Each decision fed here has only
  // one, so none is shown.
  EXPECT_NE(s.find("\nMC/DC: 0 of 184 conditions (unique cause), 0 of 184 (masking)\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\nOO2_2    MC/DC: 0 of 4 conditions (unique cause), 0 of 4 (masking)\n"
                   "    OO2_2.BOTH_VALID = VALID_1 AND VALID_2\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("        ERROR: seen FALSE with VALID_1 TRUE, VALID_2 TRUE (1 times), which the decision cannot give"),
            std::string::npos)
      << s;
  // The seen (TRUE, FALSE) gives TRUE and serves as one half of both pairs. Each suggestion flips
  // one operand and holds the other: (FALSE, FALSE) for VALID_INT and (TRUE, TRUE) for TON_WARN.Q,
  // both giving FALSE.
  EXPECT_NE(s.find("    OO2_2.NO_WARN_INT = VALID_INT AND NOT TON_WARN.Q\n"
                   "        VALID_INT: add VALID_INT FALSE, TON_WARN.Q FALSE (to pair with the seen VALID_INT TRUE, TON_WARN.Q FALSE)\n"
                   "        TON_WARN.Q: add VALID_INT TRUE, TON_WARN.Q TRUE (to pair with the seen VALID_INT TRUE, TON_WARN.Q FALSE)\n"),
            std::string::npos)
      << s;
  // The impossible result is kept with its own decision and does not spill into the first one.
  EXPECT_EQ(nlohmann::json::parse(cov.json()).at("decisions")[0].at("inconsistent").size(), 0u);
  // A map that names no decisions says so.
  std::string text = slurp(QV_MAP_PATH), error;
  // Cuts each line together with its newline: a line starting at 100 with its newline at 130 loses
  // 130 + 1 - 100 = 31 characters. The search starts over each time because the text has moved up.
  for (size_t at; (at = text.find("#decision\t")) != std::string::npos;) text.erase(at, text.find('\n', at) + 1 - at);
  const auto old_map = qvsim::VariableMap::parse(text, "old.vars", error);
  ASSERT_TRUE(old_map) << error;
  EXPECT_NE(qvsim::Coverage(module(), *old_map, true).summary().find("\nMC/DC: the map names no decisions\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qvtest
