// Requirement tags in the editor, over the shipped scenarios and their
// list: completion after "# verifies:" and after a comma offers the list's
// ids and those tagged elsewhere, never one the tag names already, and
// nothing in another comment; hover tells an id's title, its line in the
// list and where else it is verified; an initializationOptions list wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsp_completion.h"
#include "lsp_fixture.h"
#include "lsp_uri.h"

namespace qvtest {
namespace {

// Opens the text under the name new.qvs in the scenario folder and makes that folder the workspace
// root, so that the shipped requirements list and the tags of the shipped scenarios are found.
struct Fixture : LspFixture {
  explicit Fixture(const std::string& text)
      : LspFixture(text, qvsim::lsp::normal_path(QV_SCENARIO_DIR "/new.qvs"), qvsim::lsp::normal_path(QV_SCENARIO_DIR)) {}
};

// The ids in the order they are offered. The labels are compared whole, so an id added to the
// shipped list must be added here too, at the same place.
const std::vector<std::string> kListed = {"SR-AI-01",  "SR-AI-02",  "SR-AI-03",  "SR-SRC-01", "SR-OO2-01", "SR-OO2-02",
                                          "SR-OO2-03", "SR-OO2-04", "SR-MED-01", "SR-RED-01", "SR-RT-01"};

// Takes v by value, so erasing the id leaves the caller's list as it was.
std::vector<std::string> without(std::vector<std::string> v, const std::string& id) {
  std::erase(v, id);
  return v;
}

TEST(LspRequirements, ATagOffersTheListsIdsThenTheOthersTagged) {
  Fixture f("# verifies: X-NEW\n"
            "expect OO2_1.VALID == TRUE # verifies: \n"
            "expect OO2_1.VALID == TRUE # verifies: SR-AI-01, \n"
            "expect OO2_1.VALID == TRUE # verify this later \n"
            "expect OO2_1.VALID == TRUE # verifies:\n");
  std::vector<std::string> all = kListed;
  all.push_back("X-NEW");
  // Column 40 is one past the end of this line, and byte_at brings it back to the end, just after
  // the space.
  EXPECT_EQ(f.labels(1, 40), all);
  EXPECT_EQ(f.labels(2, 49), without(all, "SR-AI-01")) << "after a comma: not the id the tag names already";
  EXPECT_EQ(f.labels(2, 41), all) << "within the id being typed: every one";
  EXPECT_TRUE(f.labels(3, 46).empty()) << "another comment offers nothing";
  EXPECT_TRUE(f.labels(4, 30).empty()) << "before the colon: not in the ids yet";
  EXPECT_EQ(f.labels(4, 39), all) << "right after the colon";
  // The labels helper drops the edits, so the raw items are fetched here. The range runs from the
  // start of the id, 39, to the cursor, 41; the "-AI-01" behind the cursor is not in it.
  const auto list = qvsim::lsp::complete(f.w, *f.d, 2, f.d->text.byte_at(2, 41));
  const auto& items = list["items"];
  EXPECT_EQ(items[0]["textEdit"]["range"]["start"]["character"], 39) << "the typed SR is replaced";
  EXPECT_EQ(items[0]["textEdit"]["range"]["end"]["character"], 41);
  EXPECT_NE(items.back()["detail"].get<std::string>().find("not in the requirements list"), std::string::npos);
}

TEST(LspRequirements, HoverTellsTheTitleTheListLineAndWhereElseItIsVerified) {
  Fixture f("expect MED_1.VALID == TRUE # verifies: SR-MED-01, X-NEW\n");
  const std::string med = f.hover(0, 42);
  EXPECT_NE(med.find("**SR-MED-01**: A median group excludes a channel"), std::string::npos) << med;
  EXPECT_NE(med.find("in requirements.csv, line 10"), std::string::npos) << med;
  EXPECT_NE(med.find("- median_exclusion.qvs:25 (the whole file)"), std::string::npos) << med;
  const std::string unlisted = f.hover(0, 53);
  EXPECT_NE(unlisted.find("not in the requirements list requirements.csv"), std::string::npos) << unlisted;
  EXPECT_NE(unlisted.find("no other tag names it"), std::string::npos) << unlisted;
  EXPECT_EQ(f.hover(0, 30), "") << "the tag word itself";
}

TEST(LspRequirements, AListTheClientNamesIsTheOneOffered) {
  const auto list = std::filesystem::path(::testing::TempDir()) / "lsp_requirements_option.txt";
  // The unnamed stream closes at the end of the statement, so the list is complete on disk before
  // it is read.
  std::ofstream(list) << "Q-1 The only one\n";
  Fixture f("expect OO2_1.VALID == TRUE # verifies: Q-1\n");
  f.w.set_requirements_option(list.string());
  const auto labels = f.labels(0, 39);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels[0], "Q-1");
  EXPECT_NE(f.hover(0, 40).find("**Q-1**: The only one\n\nin " + list.generic_string() + ", line 1"), std::string::npos)
      << f.hover(0, 40);
  std::filesystem::remove(list);
}

}  // namespace
}  // namespace qvtest
