// MC/DC worked by hand on small decisions: which sets of evaluations show
// every condition, and what a missing condition needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcdc.h"

namespace {

// A decision over operands "A", "!B", ... and its evaluations seen, each
// "TF>F": the operands' field values, then the result, as worked by hand.
qvsim::CoveredDecision decision(const std::string& op, const std::vector<std::string>& operands,
                                const std::vector<std::string>& seen) {
  qvsim::CoveredDecision d{"X", "X.R", "test", op, {}, {}, {}};
  for (const std::string& o : operands) d.operands.push_back({"X." + o.substr(o[0] == '!'), o[0] == '!'});
  const size_t n = operands.size();
  d.seen.assign(size_t{1} << (n + 1), 0);
  for (const std::string& e : seen) {
    uint32_t index = e.at(n + 1) == 'T' ? 1u << n : 0;
    for (size_t k = 0; k < n; ++k) index |= (e[k] == 'T' ? 1u : 0u) << k;
    ++d.seen[index];
  }
  return d;
}

std::string shown(const qvsim::CoveredDecision& d) {
  std::string out;
  for (const auto& c : qvsim::mcdc_conditions(d)) out += c.unique_cause ? 'U' : '-';
  return out;
}

std::vector<bool> values(const std::string& tf) {
  std::vector<bool> out;
  for (char c : tf) out.push_back(c == 'T');
  return out;
}

TEST(Mcdc, HandWorkedSetsShowEveryConditionOrNot) {
  struct Case {
    const char* op;
    std::vector<std::string> operands, seen;
    const char* shown;  // by operand: U shown unique-cause, - not
  };
  const Case cases[] = {
      {"AND", {"A", "B"}, {"TT>T", "TF>F", "FT>F"}, "UU"},
      {"AND", {"A", "B"}, {"TT>T", "FF>F"}, "--"},
      {"AND", {"A", "B"}, {"TF>F", "FT>F", "FF>F"}, "--"},
      {"AND", {"A", "B"}, {"TT>T", "TF>F"}, "-U"},
      {"OR", {"A", "B"}, {"FF>F", "TF>T", "FT>T"}, "UU"},
      {"OR", {"A", "B"}, {"TT>T", "TF>T", "FT>T"}, "--"},
      // A AND NOT B: B FALSE lets A decide; B TRUE forces FALSE
      {"AND", {"A", "!B"}, {"TF>T", "FF>F", "TT>F"}, "UU"},
      {"AND", {"A", "!B"}, {"TT>F", "FT>F", "TF>T"}, "-U"},
      // three operands: n + 1 = 4 evaluations, and no 3 of them
      {"AND", {"A", "B", "C"}, {"TTT>T", "FTT>F", "TFT>F", "TTF>F"}, "UUU"},
      {"AND", {"A", "B", "C"}, {"TTT>T", "FTT>F", "TFT>F"}, "UU-"},
      {"AND", {"A", "B", "C"}, {"FTT>F", "TFT>F", "TTF>F", "FFF>F"}, "---"},
      {"OR", {"A", "!B", "C"}, {"FTF>F", "TTF>T", "FFF>T", "FTT>T"}, "UUU"},
  };
  for (const Case& c : cases) {
    const auto d = decision(c.op, c.operands, c.seen);
    EXPECT_EQ(shown(d), c.shown) << c.op << " " << c.seen.size();
    EXPECT_TRUE(qvsim::mcdc_inconsistent(d).empty());
  }
}

// For a flat AND or OR an operand decides only while every other operand
// holds the value that lets it through, so a masking pair is a unique-cause
// pair: the two criteria agree on every set of evaluations.
TEST(Mcdc, MaskingAgreesWithUniqueCauseOnEverySetOfAFlatDecision) {
  const std::vector<std::string> all = {"FTF>F", "TTF>T", "FFF>T", "TFF>T", "FTT>T", "TTT>T", "FFT>T", "TFT>T"};
  for (uint32_t set = 0; set < 256; ++set) {
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < 8; ++i)
      if (set & (1u << i)) seen.push_back(all[i]);
    const auto d = decision("OR", {"A", "!B", "C"}, seen);
    for (const auto& c : qvsim::mcdc_conditions(d)) ASSERT_EQ(c.masking, c.unique_cause) << set;
  }
}

TEST(Mcdc, AMissingConditionNamesTheEvaluationThatCompletesItsPair) {
  struct Case {
    const char* op;
    std::vector<std::string> operands, seen;
    size_t condition;
    const char* needed;
    const char* pairs_with;  // "" when neither of a pair was seen
  };
  const Case cases[] = {
      {"AND", {"A", "B"}, {"TT>T", "TF>F"}, 0, "FT", "TT"},
      {"AND", {"A", "B"}, {"TF>F", "FF>F"}, 1, "TT", "TF"},
      {"AND", {"A", "B"}, {"FF>F"}, 0, "FT", ""},  // seen, but with B FALSE A cannot decide
      {"OR", {"A", "B"}, {"FF>F"}, 1, "FT", "FF"},
      {"AND", {"A", "!B"}, {"TF>T"}, 1, "TT", "TF"},
      {"AND", {"A", "B", "C"}, {"TTT>T", "FTT>F", "TFT>F"}, 2, "TTF", "TTT"},
      {"AND", {"A", "B"}, {}, 0, "FT", ""},
  };
  for (const Case& c : cases) {
    const auto d = decision(c.op, c.operands, c.seen);
    const auto got = qvsim::mcdc_conditions(d).at(c.condition);
    EXPECT_FALSE(got.unique_cause);
    EXPECT_EQ(got.needed, values(c.needed)) << c.op << " " << c.condition;
    EXPECT_EQ(got.pairs_with, values(c.pairs_with)) << c.op << " " << c.condition;
  }
  // A shown condition needs nothing.
  const auto full = qvsim::mcdc_conditions(decision("AND", {"A", "B"}, {"TT>T", "TF>F", "FT>F"}));
  EXPECT_TRUE(full[0].needed.empty() && full[1].pairs_with.empty());
}

// A result the decision cannot give (the map or the program wrong) is named,
// and pairs with nothing.
TEST(Mcdc, AResultTheDecisionCannotGiveIsNamedAndPairsWithNothing) {
  const auto d = decision("AND", {"A", "B"}, {"TT>F", "TF>F", "FT>F", "FF>T"});
  EXPECT_EQ(qvsim::mcdc_inconsistent(d), (std::vector<uint32_t>{0b011, 0b100}));
  EXPECT_EQ(shown(d), "--");
}

}  // namespace
