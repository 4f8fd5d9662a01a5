// Completion and hover over the real map: what each place of a line
// offers (names by what the command takes, values in the name's type,
// durations in whole cycles of the period in force there), and what a
// hover says of a name, a status value and a duration.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "force_points.h"
#include "lsp_completion.h"
#include "lsp_context.h"
#include "lsp_fixture.h"
#include "lsp_hover.h"
#include "lsp_uri.h"
#include "scenario.h"

namespace qvtest {
namespace {

// The default path only gives the text a name. The offers after include and play come from the
// folder the path lies in, so a test of those passes its own.
struct Fixture : LspFixture {
  explicit Fixture(const std::string& text, const std::string& path = "/tmp/x.qvs") : LspFixture(text, path) {}
};

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(LspCompletion, EachPlaceOffersWhatFitsThere) {
  Fixture f("set RA\nforce \nexpect OO2_1.VALID \nwait OO2_1.VALID == TRUE \nperiod 300ms\nhold OO2_1.VALID == TRUE for \n"
            "set AI_01.LOW_OK = \nrelease \nsnapshot armed\nrestore \n  # set \nramp RAW_06 from 1 to 2 over \n");
  ASSERT_TRUE(f.w.map());
  const auto& map = *f.w.map();
  size_t hosts = 0, forceable = 0;
  std::string why;
  // The expected counts are taken from the map itself, so they follow it when it changes. The
  // reason that force_point puts in why is not used.
  for (const auto& v : map.variables()) hosts += v.role == qvsim::Role::Host, forceable += qvsim::force_point(map, v, why).has_value();
  EXPECT_EQ(f.labels(0, 6).size(), hosts) << "set: the host variables, the client filters by RA";
  EXPECT_EQ(f.labels(1, 6).size(), forceable);
  EXPECT_EQ(f.labels(2, 19), (std::vector<std::string>{"==", "!=", "<", "<=", ">", ">=", "bits"}));
  EXPECT_EQ(f.labels(3, 25), (std::vector<std::string>{"and", "or", "tolerance", "within", "between"}));
  // At a period of 300 ms the first offer is one cycle, and 3s is among them because 3000 / 300 =
  // 10 is whole.
  const auto at_300 = f.labels(5, 29);
  EXPECT_EQ(at_300[0], "300ms");
  EXPECT_TRUE(has(at_300, "3s")) << "10 cycles at the period in force on that line";
  EXPECT_FALSE(has(f.labels(11, 29), "100ms")) << "the ramp line is after period 300ms: multiples of it";
  EXPECT_TRUE(has(f.labels(11, 29), "600ms"));
  EXPECT_EQ(f.labels(6, 19), (std::vector<std::string>{"TRUE", "FALSE"}));
  EXPECT_EQ(f.labels(7, 8), (std::vector<std::string>{"all"}));
  EXPECT_EQ(f.labels(9, 8), (std::vector<std::string>{"armed"}));
  EXPECT_TRUE(f.labels(10, 8).empty()) << "in a comment";
  EXPECT_TRUE(has(f.labels(0, 0), "include") && has(f.labels(0, 0), "repeat"));
}

TEST(LspCompletion, IncludeAndPlayOfferTheFilesBesideTheScenario) {
  Fixture f("include \ninclude parts/\nplay \n", qvsim::lsp::normal_path(QV_SCENARIO_DIR "/new.qvs"));
  const auto here = f.labels(0, 8);
  EXPECT_TRUE(has(here, "calibration_sweep.qvs") && has(here, "parts/"));
  // An exact list: a second scenario put in parts makes this fail.
  EXPECT_EQ(f.labels(1, 14), (std::vector<std::string>{"parts/calibration_point.qvs"}));
  // The slash is tested first, so a short folder name does not reach substr, where size() - 4
  // would wrap round for a name under four characters.
  for (const std::string& offered : f.labels(2, 5))
    EXPECT_TRUE(offered.back() == '/' || offered.substr(offered.size() - 4) == ".csv") << offered;
  EXPECT_FALSE(has(f.labels(2, 5), "calibration_sweep.qvs")) << "play takes tables";
}

TEST(LspCompletion, EveryLineStartTheReaderTakesIsExplained) {
  // Ties the help texts to the reader's own list of words: a command added there without a help
  // text fails here.
  for (const std::string& word : qvsim::command_words()) EXPECT_FALSE(qvsim::lsp::command_help(word).empty()) << word;
}

TEST(LspHover, NamesStatusValuesAndDurations) {
  Fixture f("expect OO2_1.STATUS == 16#0C\nexpect OO2_1.STATUS==16#00\nrun 250ms\nrun 500ms\nforce OO2_1.TON_FAULT.Q = TRUE\n"
            "set AI_01.VALUE = 1.0\nrun 3 cycles\n");
  EXPECT_NE(f.hover(0, 25).find("16#04 a channel is not valid; 16#08 discrepancy at or above DIFF_MAX for DIFF_TIME"),
            std::string::npos);
  EXPECT_NE(f.hover(1, 10).find("**OO2_1.STATUS** `BYTE`"), std::string::npos) << "a name inside A==B";
  // 250 ms is 2.5 cycles of 100 ms. As 500 ms is 596591 ticks, it is also 298295.5 ticks, hence
  // the fraction.
  EXPECT_NE(f.hover(2, 5).find("not a whole number of cycles at 100ms; 298295 ticks and a fraction"), std::string::npos);
  EXPECT_NE(f.hover(3, 5).find("5 cycles at 100ms; 596591 ticks"), std::string::npos);
  EXPECT_EQ(f.hover(3, 5).find("fraction"), std::string::npos);
  EXPECT_NE(f.hover(4, 10).find("forced at its element's Exit"), std::string::npos);
  const std::string copy = f.hover(5, 6);
  EXPECT_NE(copy.find("set: refused"), std::string::npos);
  EXPECT_NE(copy.find("cannot be forced: AI_01.VALUE is an output copy"), std::string::npos);
  EXPECT_NE(f.hover(6, 4).find("3 cycles** at 100ms: 0.300 s"), std::string::npos);
  EXPECT_EQ(f.hover(0, 6), "") << "between words";
}

}  // namespace
}  // namespace qvtest
