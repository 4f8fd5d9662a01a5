// Coverage as CI servers read it, from hand-built reports over a small
// program: a body with an element that only runs, a BOOL result and a block
// call, and a block type with two instances of a decision and a sum. The
// counts, the MC/DC conditions as branches, escapes and rates.
#include <gtest/gtest.h>

#include <cstring>

#include "coverage_cobertura.h"
#include "coverage_lcov.h"
#include "coverage_lines.h"

namespace qvtest {
namespace {

using qvsim::CoverageReport;
using qvsim::Listing;

std::vector<Listing> listings(const std::string& program = "PROG", const std::string& type = "TYPE") {
  Listing body;
  body.name = program;
  body.elements = {{0, 0, false, "RUN_A", {}}, {0, 4, true, "BLK_1", {}}, {0, 8, false, "FLAG", {}}};
  Listing t;
  t.name = type;
  t.record = "TypeR";
  t.instances = {"I_1", "I_2"};
  t.elements = {{0, 0, false, "AND_X", {}}, {0, 4, false, "SUM", {}}};
  return {body, t};
}

// FLAG seen TRUE only; I_1.AND_X both ways, I_2.AND_X FALSE only; each
// element ran 7 times (all counts times zero_hits).
CoverageReport report(uint64_t k = 1) {
  CoverageReport r;
  r.program = "PROG";
  auto el = [&](std::string instance, std::string field, std::vector<uint64_t> seen) {
    std::vector<std::string> outcomes = seen.size() == 1 ? std::vector<std::string>{"ran"}
                                                         : std::vector<std::string>{"TRUE", "FALSE"};
    for (uint64_t& n : seen) n *= k;
    r.elements.push_back({instance, field, "X", outcomes, seen});
  };
  el("program", "RUN_A", {7});
  el("I_1", "I_1.AND_X", {3, 4});
  el("I_1", "I_1.SUM", {7});
  el("I_2", "I_2.AND_X", {0, 7});
  el("I_2", "I_2.SUM", {7});
  el("program", "FLAG", {7, 0});
  return r;
}

// I_1.AND_X a decision of two operands: the first shown unique-cause, the second not.
CoverageReport with_decision() {
  CoverageReport r = report();
  qvsim::CoveredDecision d{"I_1", "I_1.AND_X", "AND_BOOL2", "AND", {{"I_1.A", false}, {"I_1.B", false}}, {}, {}};
  d.seen.assign(8, 0);
  d.conditions.resize(2);
  d.conditions[0].unique_cause = true;
  d.conditions[1].needed = {true, false};
  r.decisions.push_back(d);
  return r;
}

std::string cobertura(const CoverageReport& r, const std::vector<Listing>& l = listings()) {
  std::string error;
  const auto xml = qvsim::cobertura_xml(r, l, {"/out/listings", "1.2.3", 1797680220}, error);
  EXPECT_TRUE(xml) << error;
  return xml.value_or("");
}

std::string lcov(const CoverageReport& r, const std::vector<Listing>& l = listings()) {
  std::string error;
  const auto text = qvsim::lcov_tracefile(r, l, {"/out/listings", "qvsim"}, error);
  EXPECT_TRUE(text) << error;
  return text.value_or("");
}

// The value of an attribute of the first element that starts with head.
std::string attribute(const std::string& xml, const std::string& head, const std::string& name) {
  const size_t at = xml.find(head);
  if (at == std::string::npos) return "(no " + head + ")";
  const std::string element = xml.substr(at, xml.find('>', at) - at);
  const size_t from = element.find(" " + name + "=\"");
  if (from == std::string::npos) return "(no " + name + ")";
  const size_t start = from + name.size() + 3;
  return element.substr(start, element.find('"', start) - start);
}

// The record of one listing file in a tracefile.
std::string record_of(const std::string& info, const std::string& file) {
  const size_t at = info.find("SF:/out/listings/" + file + "\n");
  if (at == std::string::npos) return "";
  return info.substr(at, info.find("end_of_record\n", at) + 14 - at);
}

TEST(CoverageExports, CountLinesBranchesAndConditionsAlike) {
  const struct {
    const char* name;
    CoverageReport report;
    const char *lines_valid, *lines_covered, *branches_valid, *branches_covered, *line_rate, *branch_rate;
    const char *brf, *brh, *lh;  // the block type's LCOV record
  } cases[] = {
      // Six elements; branches: FLAG 1 of 2, I_1.AND_X 2 of 2, I_2.AND_X 1 of 2.
      {"elements only", report(), "6", "6", "6", "4", "1", "0.666666", "4", "3", "2"},
      // ... and two MC/DC conditions of I_1.AND_X, one shown.
      {"a condition not shown", with_decision(), "6", "6", "8", "5", "1", "0.625", "6", "4", "2"},
      {"nothing ran", report(0), "6", "0", "6", "0", "0", "0", "4", "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = cobertura(c.report);
    EXPECT_EQ(attribute(xml, "<coverage ", "lines-valid"), c.lines_valid);
    EXPECT_EQ(attribute(xml, "<coverage ", "lines-covered"), c.lines_covered);
    EXPECT_EQ(attribute(xml, "<coverage ", "branches-valid"), c.branches_valid);
    EXPECT_EQ(attribute(xml, "<coverage ", "branches-covered"), c.branches_covered);
    EXPECT_EQ(attribute(xml, "<coverage ", "line-rate"), c.line_rate);
    EXPECT_EQ(attribute(xml, "<coverage ", "branch-rate"), c.branch_rate);
    const std::string type = record_of(lcov(c.report), "TYPE.lst");
    EXPECT_NE(type.find("\nBRF:" + std::string(c.brf) + "\nBRH:" + c.brh + "\n"), std::string::npos) << type;
    EXPECT_NE(type.find("\nLF:2\nLH:" + std::string(c.lh) + "\n"), std::string::npos) << type;
    EXPECT_EQ(type.find("BRDA:3,0,0,-"), std::string::npos) << "a known count is never '-'";
  }
}

TEST(CoverageExports, CoberturaHasAPackagePerListingAndAClassPerInstance) {
  const std::string xml = cobertura(with_decision());
  EXPECT_EQ(attribute(xml, "<coverage ", "version"), "1.2.3");
  EXPECT_EQ(attribute(xml, "<coverage ", "timestamp"), "1797680220");
  EXPECT_NE(xml.find("<!DOCTYPE coverage SYSTEM \"http://cobertura.sourceforge.net/xml/coverage-04.dtd\">"), std::string::npos);
  EXPECT_NE(xml.find("<sources>\n  <source>/out/listings</source>\n</sources>"), std::string::npos);
  // The body's class is the program; the block call has no line.
  EXPECT_EQ(attribute(xml, "<class name=\"PROG\"", "filename"), "PROG.lst");
  EXPECT_EQ(xml.find("<line number=\"4\" hits=\"7\" branch=\"false\"/>\n          <line number=\"5\""), std::string::npos);
  EXPECT_NE(xml.find("<line number=\"3\" hits=\"7\" branch=\"false\"/>\n          <line number=\"5\" hits=\"7\" "
                     "branch=\"true\" condition-coverage=\"50% (1/2)\"/>"),
            std::string::npos);
  EXPECT_EQ(attribute(xml, "<class name=\"I_2\"", "filename"), "TYPE.lst");
  EXPECT_EQ(attribute(xml, "<class name=\"I_1\"", "branch-rate"), "0.75");
  EXPECT_EQ(attribute(xml, "<class name=\"I_2\"", "branch-rate"), "0.5");
  EXPECT_EQ(attribute(xml, "<package name=\"TYPE\"", "branch-rate"), "0.666666");
  EXPECT_NE(xml.find("<line number=\"3\" hits=\"7\" branch=\"true\" condition-coverage=\"75% (3/4)\">\n"
                     "            <conditions>\n"
                     "              <condition number=\"0\" type=\"mcdc\" coverage=\"100%\"/>\n"
                     "              <condition number=\"1\" type=\"mcdc\" coverage=\"0%\"/>\n"
                     "            </conditions>\n"
                     "          </line>"),
            std::string::npos)
      << xml;
}

TEST(CoverageExports, LcovRecordsEachListingWithBranchesByInstance) {
  const std::string info = lcov(with_decision());
  EXPECT_EQ(info.rfind("TN:qvsim\nSF:/out/listings/PROG.lst\n", 0), 0u);
  EXPECT_EQ(record_of(info, "PROG.lst"),
            "SF:/out/listings/PROG.lst\nFN:1,PROG\nFNDA:7,PROG\nFNF:1\nFNH:1\n"
            "BRDA:5,0,0,7\nBRDA:5,0,1,0\nBRF:2\nBRH:1\nDA:3,7\nDA:5,7\nLF:2\nLH:2\nend_of_record\n");
  // Hits add up over the instances, a call of the type per call of each;
  // block k is instance k; I_1's conditions are its branches 2 and 3.
  EXPECT_EQ(record_of(info, "TYPE.lst"),
            "SF:/out/listings/TYPE.lst\nFN:1,TYPE\nFNDA:14,TYPE\nFNF:1\nFNH:1\n"
            "BRDA:3,0,0,3\nBRDA:3,0,1,4\nBRDA:3,0,2,1\nBRDA:3,0,3,0\nBRDA:3,1,0,0\nBRDA:3,1,1,7\n"
            "BRF:6\nBRH:4\nDA:3,14\nDA:4,14\nLF:2\nLH:2\nend_of_record\n");
  EXPECT_NE(lcov(report(0)).find("FNDA:0,TYPE\nFNF:1\nFNH:0\nBRDA:3,0,0,0\n"), std::string::npos);
  // A Windows folder's files are named with its separator.
  std::string error;
  const auto windows = qvsim::lcov_tracefile(report(), listings(), {"C:\\ci\\listings", "qvsim"}, error);
  ASSERT_TRUE(windows) << error;
  EXPECT_NE(windows->find("\nSF:C:\\ci\\listings\\TYPE.lst\n"), std::string::npos) << *windows;
}

// Every '&' starts an entity, and (the DOCTYPE aside) every quote opens
// an attribute's value after '=' or closes it before the end of the name
// list, with no '<' between.
bool well_escaped(std::string xml) {
  for (size_t i = 0; i < xml.size(); ++i)
    if (xml[i] == '&') {
      bool entity = false;
      for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) entity = entity || xml.compare(i, std::strlen(e), e) == 0;
      if (!entity) return false;
    }
  if (const size_t doctype = xml.find("<!DOCTYPE"); doctype != std::string::npos)
    xml.erase(doctype, xml.find('>', doctype) - doctype);
  for (size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] != '"') continue;
    const size_t end = xml.find('"', i + 1);
    if (i == 0 || xml[i - 1] != '=' || end == std::string::npos) return false;
    if (xml.substr(i, end - i).find('<') != std::string::npos) return false;
    if (end + 1 >= xml.size() || std::string(" />?").find(xml[end + 1]) == std::string::npos) return false;
    i = end;
  }
  return true;
}

TEST(CoverageExports, NamesAreEscapedInXmlAndKeptOnOneLineInLcov) {
  const std::string program = "P&<Q>", type = "T\"'x";
  CoverageReport r = report();
  const std::string xml = cobertura(r, listings(program, type));
  EXPECT_TRUE(well_escaped(xml)) << xml;
  // The check itself sees what is not escaped.
  for (const char* bad : {"<a name=\"P&Q\"/>", "<a name=\"P<Q\"/>", "<a name=\"P\"Q\"/>"}) EXPECT_FALSE(well_escaped(bad)) << bad;
  EXPECT_NE(xml.find("<package name=\"P&amp;&lt;Q&gt;\""), std::string::npos);
  EXPECT_NE(xml.find("<class name=\"I_1\" filename=\"T&quot;&apos;x.lst\""), std::string::npos);
  const std::string info = lcov(r, listings("P\nQ", type));
  EXPECT_NE(info.find("\nFN:1,P?Q\nFNDA:7,P?Q\n"), std::string::npos) << info;
}

TEST(CoverageExports, RatesAreCutNeverRoundedUp) {
  const struct {
    size_t a, b;
    const char* text;
  } cases[] = {{0, 0, "1"}, {3, 3, "1"}, {0, 4, "0"}, {1, 2, "0.5"}, {2, 3, "0.666666"},
               {999999, 1000000, "0.999999"}, {9999999, 10000000, "0.999999"}, {1, 8, "0.125"}};
  for (const auto& c : cases) EXPECT_EQ(qvsim::rate_text(c.a, c.b), c.text) << c.a << "/" << c.b;
}

TEST(CoverageExports, AReportThatDoesNotFitTheListingsOrOverflowsIsRefused) {
  std::string error;
  CoverageReport other = report();
  other.elements.push_back({"I_3", "I_3.SUM", "X", {"ran"}, {1}});
  EXPECT_FALSE(qvsim::cobertura_xml(other, listings(), {}, error));
  EXPECT_EQ(error, "the report's element I_3 I_3.SUM is in no listing of this program");
  CoverageReport misplaced = report();
  misplaced.elements[2].field = "I_2.SUM";  // I_1's element named as another instance's
  EXPECT_FALSE(qvsim::lcov_tracefile(misplaced, listings(), {}, error));
  CoverageReport huge = report();
  huge.elements[1].seen = {UINT64_MAX, 1};
  EXPECT_FALSE(qvsim::cobertura_xml(huge, listings(), {}, error));
  EXPECT_EQ(error, "the counts of I_1 I_1.AND_X add up past 2^64 - 1");
  CoverageReport summed = report();  // each instance within range, the type's sum not
  summed.elements[2].seen = {UINT64_MAX - 1};
  summed.elements[4].seen = {2};
  EXPECT_FALSE(qvsim::lcov_tracefile(summed, listings(), {}, error));
  EXPECT_NE(error.find("add up past 2^64 - 1"), std::string::npos) << error;
}

}  // namespace
}  // namespace qvtest
