// What the report writers are given and what they make of it: text that is
// not UTF-8, CSV fields, the bounded series at every bucket position, the
// chart's result and failure marks, and the CSV and JUnit of interrupted
// and restored runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "bounded_series.h"
#include "csv_trace.h"
#include "host_fixture.h"
#include "junit_report.h"
#include "svg_chart.h"
#include "utf8_text.h"

namespace qvtest {
namespace {

TEST(Utf8Text, KeepsWellFormedTextAndReplacesEveryBadByte) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain/path.qvs", "plain/path.qvs"},
      {"Pr\xC3\xBC" "fung \xE2\x82\xAC \xF0\x9D\x84\x9E", "Pr\xC3\xBC" "fung \xE2\x82\xAC \xF0\x9D\x84\x9E"},  // ü € 𝄞
      {"Pr\xFC" "fung", "Pr" + fffd + "fung"},                          // Latin-1
      {"\xC0\xAF", fffd + fffd},                                       // an overlong '/'
      {"\xED\xA0\x80", fffd + fffd + fffd},                            // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},                 // beyond U+10FFFF
      {"end \xE2\x82", "end " + fffd + fffd},                          // cut short
      {"\xFF\xFE" "a", fffd + fffd + "a"},
      {std::string("nul\0ok", 6), std::string("nul\0ok", 6)},          // a NUL is UTF-8 (the XML escape handles it)
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qvsim::utf8_text(c.in), c.out) << c.in;
    EXPECT_EQ(qvsim::is_utf8(c.in), c.in == c.out) << c.in;
    EXPECT_TRUE(qvsim::is_utf8(qvsim::utf8_text(c.in))) << c.in;
  }
}

TEST(Utf8Text, RepairsEveryStringOfAJsonDocumentSoThatItDumps) {
  nlohmann::json j = {{"path", "Pr\xFC" "fung.qvs"}, {"list", {"ok", "\xE9t\xE9"}}, {"Gr\xF6\xDF" "e", 1}};
  EXPECT_THROW((void)j.dump(), nlohmann::json::type_error);
  qvsim::utf8_strings(j);
  const std::string text = j.dump();
  EXPECT_TRUE(qvsim::is_utf8(text));
  EXPECT_EQ(j["path"], "Pr\xEF\xBF\xBD" "fung.qvs");
  EXPECT_EQ(j["list"][1], "\xEF\xBF\xBDt\xEF\xBF\xBD");
  EXPECT_EQ(j["Gr\xEF\xBF\xBD\xEF\xBF\xBD" "e"], 1);
}

TEST(CsvField, QuotesEveryLineBreakAsRfc4180Says) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\rb", "\"a\rb\""},
      {"a\r\nb", "\"a\r\nb\""},
      {"trailing\r", "\"trailing\r\""},
      {"tab\tonly", "tab\tonly"},
  };
  for (const auto& c : cases) EXPECT_EQ(qvsim::csv_field(c.in), c.out);
}

TEST(ExactSeconds, IsTheShortestExactDecimal) {
  const struct {
    int64_t ns;
    const char* text;
  } cases[] = {{0, "0"}, {1, "0.000000001"}, {100'000'000, "0.1"}, {8'100'000'000, "8.1"}, {12'000'000'000, "12"},
               {604'802'000'000'000, "604802"}, {-1'500'000'000, "-1.5"}};
  for (const auto& c : cases) EXPECT_EQ(qvsim::exact_seconds(c.ns), c.text) << c.ns;
}

// ---- the bounded series ------------------------------------------------------

// Every row holds a value that was sampled; the rows are in time order, at
// most two per bucket, of at most twice as many buckets as asked for (and
// the pinned ones).
void expect_sound(const std::vector<qvsim::BoundedSeries::Row>& rows, size_t limit, size_t pinned, const std::set<double>& sampled) {
  EXPECT_LE(rows.size(), 4 * limit + pinned);
  for (size_t k = 1; k < rows.size(); ++k) ASSERT_LE(rows[k - 1].time_s, rows[k].time_s);
  for (const auto& r : rows) EXPECT_TRUE(sampled.count(r.values[0])) << r.values[0] << " at " << r.time_s;
}

// The report's series (2000 buckets): one sample per bucket up to 4000,
// two up to 8000, all of them kept; beyond, at most 8000 rows.
TEST(BoundedSeries, IsExactUpToTheBucketsAndTheirPairsAndBoundedBeyond) {
  constexpr size_t kLimit = 2000;
  for (const size_t n : {size_t{1999}, size_t{2000}, size_t{2001}, size_t{4000}, size_t{4001}, size_t{8000}, size_t{8001},
                         size_t{16001}, size_t{100000}}) {
    qvsim::BoundedSeries s(1, kLimit);
    std::set<double> sampled;
    for (size_t i = 0; i < n; ++i) {
      const double v = double((i * 7919) % 1009);  // no two neighbours alike
      s.add(double(i), {v});
      sampled.insert(v);
    }
    const auto rows = s.rows();
    expect_sound(rows, kLimit, 0, sampled);
    if (n <= 4 * kLimit) {
      // Buckets of one sample, then of two: every sample kept, where it was.
      ASSERT_EQ(rows.size(), n) << n;
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(rows[i].time_s, double(i)) << n;
        ASSERT_EQ(rows[i].values[0], double((i * 7919) % 1009)) << n << " at " << i;
      }
    } else {
      EXPECT_LE(rows.size(), 4 * kLimit) << n;
      EXPECT_GT(rows.size(), 2 * kLimit) << n;
    }
    EXPECT_EQ(rows.front().time_s, 0.0) << n;
    EXPECT_EQ(rows.back().time_s, double(n - 1)) << n;
  }
}

// A spike up in one signal and down in another, at each sample of a run in
// turn: the first and the last sample of every bucket, and all between.
TEST(BoundedSeries, KeepsASpikeAtEveryPositionOfABucket) {
  constexpr size_t kLimit = 8, kSamples = 203;  // 13 buckets of 16 samples in the end, the last one partly filled
  for (size_t at = 0; at < kSamples; ++at) {
    qvsim::BoundedSeries s(2, kLimit);
    for (size_t i = 0; i < kSamples; ++i) s.add(double(i), {i == at ? 9.0 : 1.0, i == at ? -9.0 : 1.0});
    const auto rows = s.rows();
    ASSERT_LE(rows.size(), 4 * kLimit) << at;
    double high = -1, high_t = -1, low = 1, low_t = -1;
    for (const auto& r : rows) {
      if (r.values[0] > high) high = r.values[0], high_t = r.time_s;
      if (r.values[1] < low) low = r.values[1], low_t = r.time_s;
    }
    ASSERT_EQ(high, 9.0) << "spike at " << at;
    ASSERT_EQ(low, -9.0) << "spike at " << at;
    // Drawn within its own bucket: 16 samples wide.
    const double first = double(at / 16 * 16), last = std::min(first + 15, double(kSamples - 1));
    EXPECT_TRUE(high_t >= first && high_t <= last) << "spike at " << at << " drawn at " << high_t;
    EXPECT_TRUE(low_t >= first && low_t <= last) << "spike at " << at << " drawn at " << low_t;
    for (size_t k = 1; k < rows.size(); ++k) ASSERT_LE(rows[k - 1].time_s, rows[k].time_s) << at;
  }
}

// The values where an expectation was checked are kept exactly, at every
// position of a bucket, even where they differ from the cycle's sample.
TEST(BoundedSeries, KeepsTheCheckedValuesAtEveryPositionOfABucket) {
  constexpr size_t kLimit = 8, kSamples = 203;
  for (size_t at = 0; at < kSamples; ++at) {
    qvsim::BoundedSeries s(1, kLimit);
    for (size_t i = 0; i < kSamples; ++i) {
      s.add(double(i), {double(i % 5)});
      if (i == at) s.pin(double(i), {42.5});        // written after the cycle, then checked
      if (i == (at + 17) % kSamples) s.pin(double(i), {double(i % 5)});  // checked as sampled
    }
    const auto rows = s.rows();
    size_t exact = 0;
    for (const auto& r : rows) exact += r.time_s == double(at) && r.values[0] == 42.5;
    ASSERT_EQ(exact, 1u) << at;
    bool sampled = false;
    const double t = double((at + 17) % kSamples);
    for (const auto& r : rows) sampled |= r.time_s == t && r.values[0] == double(((at + 17) % kSamples) % 5);
    ASSERT_TRUE(sampled) << at;
    for (size_t k = 1; k < rows.size(); ++k) ASSERT_LE(rows[k - 1].time_s, rows[k].time_s) << at;
    ASSERT_LE(rows.size(), 4 * kLimit + 2);
  }
}

// ---- the chart ---------------------------------------------------------------

// A passing and a failing scenario: each chart's result in its title, a red
// line at the time of each failed expectation, which is listed under it.

TEST_F(Host, TheChartShowsTheResultAndEveryFailureAtItsTime) {
  qvsim::SvgChart chart(module(), {&var("AI_01.VALUE")});
  run("set RAW_06 = 2234\nrun 1s\nexpect AI_01.VALID == TRUE\n", 100'000'000, {&chart});
  run("set RAW_06 = 2234\nrun 2s\nexpect AI_01.VALUE == 49.0\nrun 2s\nexpect AI_01.VALID == TRUE\n"
      "expect AI_01.VALUE == 48.0\n", 100'000'000, {&chart});
  std::string error;
  const std::string path = (dir_ / "chart.svg").string();
  ASSERT_TRUE(chart.write(path, error)) << error;
  const std::string svg = slurp(path);
  const size_t second = svg.find("<g>", svg.find("<g>") + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string a = svg.substr(0, second), b = svg.substr(second);
  EXPECT_NE(a.find(">PASS</tspan>"), std::string::npos);
  EXPECT_EQ(a.find("class=\"failure\""), std::string::npos);
  EXPECT_NE(b.find(">FAIL</tspan>"), std::string::npos);
  // Over 4 s the plot is 690 pixels from x = 190: 2 s at 535, 4 s at 880.
  EXPECT_NE(b.find("<line class=\"failure\" x1=\"535\""), std::string::npos) << b;
  EXPECT_NE(b.find("<line class=\"failure\" x1=\"880\""), std::string::npos) << b;
  EXPECT_NE(b.find("1. " + (dir_ / "scenario.qvs").string() + ":3: expected AI_01.VALUE == 49.0"), std::string::npos);
  EXPECT_NE(b.find("2. " + (dir_ / "scenario.qvs").string() + ":6: expected AI_01.VALUE == 48.0"), std::string::npos);
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
  // The REAL is drawn as steps: every point after the first comes as a pair
  // at one x, the value before and the value after.
  const size_t from = b.find("points=\"") + 8;
  std::istringstream points(b.substr(from, b.find('"', from) - from));
  std::vector<std::pair<double, double>> xy;
  double x = 0, y = 0;
  char comma = 0;
  while (points >> x >> comma >> y) xy.emplace_back(x, y);
  ASSERT_GT(xy.size(), 3u);
  ASSERT_EQ(xy.size() % 2, 1u);
  for (size_t k = 1; k + 1 < xy.size(); k += 2) {
    EXPECT_EQ(xy[k].first, xy[k + 1].first) << k;
    EXPECT_EQ(xy[k].second, xy[k - 1].second) << k;
  }
}

// ---- interrupted and restored runs -----------------------------------------------

TEST_F(Host, ARestoredRunsTraceAndJunitNameItsSegmentsAndFailures) {
  const std::string csv = (dir_ / "restored.csv").string();
  qvsim::CsvTrace trace(module(), {&var("OO2_1.STATUS")});
  qvsim::JunitReport junit({});
  std::string error;
  ASSERT_TRUE(trace.open(csv, error)) << error;
  run("set RAW_06 = 2234\nrun 2 cycles\nsnapshot a\nrun 1 cycle\nrestore a\nrun 1 cycle\n"
      "expect AI_01.VALUE == 49.0\n", 100'000'000, {&trace, &junit});
  trace.mark_incomplete("the run was interrupted at x.qvs:3, t = 0.300 s");
  ASSERT_TRUE(trace.close(error)) << error;
  const std::string path = (dir_ / "scenario.qvs").string();
  EXPECT_EQ(slurp(csv), "scenario,time_s,OO2_1.STATUS\n" + path + ",0.1,4\n" + path + ",0.2,4\n" + path + ",0.3,4\n" +
                            path + " (segment 2),0.3,4\n# incomplete: the run was interrupted at x.qvs:3, t = 0.300 s\n");
  const std::string xml_path = (dir_ / "restored.xml").string();
  ASSERT_TRUE(junit.write(xml_path, error)) << error;
  const std::string xml = slurp(xml_path);
  EXPECT_NE(xml.find("<property name=\"simulated_s\" value=\"0.3\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<property name=\"cycles\" value=\"3\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("scenario.qvs:7: expected AI_01.VALUE == 49.0"), std::string::npos) << xml;
}

// An interrupted scenario is an error in JUnit, and what failed before the
// interruption is in it: never a pass, never a lost failure.
TEST_F(Host, AnInterruptedScenarioIsAJunitErrorWithItsEarlierFailures) {
  qvsim::JunitReport junit(qvsim::RunIdentity{"qvsim run x.qvs", "2/3", "PROG", "1.0", "m.so", "ab", "m.vars", "1.1.0",
                                               "2026-01-02T03:04:05", "host"});
  qvsim::Scenario s;
  s.path = "x.qvs";
  junit.on_scenario_start(s);
  qvsim::CheckEvent failed;
  failed.passed = false;
  failed.where.line = 4;
  failed.where.time_ns = 1'000'000'000;
  failed.message = "expected A == 1, actual A = 0";
  junit.on_check(failed);
  qvsim::ScenarioResult r;
  r.path = "x.qvs";
  r.outcome = qvsim::Outcome::Interrupted;
  r.expectations = 1;
  r.failures = 1;
  r.cycles = 15;
  r.time_ns = 1'500'000'000;
  r.note = "interrupted at x.qvs:5, t = 1.500 s";
  junit.on_scenario_end(r);
  std::string error;
  const std::string path = (dir_ / "interrupted.xml").string();
  ASSERT_TRUE(junit.write(path, error)) << error;
  const std::string xml = slurp(path);
  EXPECT_NE(xml.find("<testsuite name=\"qvsim PROG shard 2/3\" tests=\"1\" failures=\"0\" errors=\"1\" skipped=\"0\""),
            std::string::npos) << xml;
  EXPECT_NE(xml.find("timestamp=\"2026-01-02T03:04:05\" hostname=\"host\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<error message=\"INTERRUPTED: interrupted at x.qvs:5, t = 1.500 s\" type=\"interrupted\">"
                     "4: expected A == 1, actual A = 0 (t = 1.000 s)\n</error>"),
            std::string::npos) << xml;
  EXPECT_NE(xml.find("<property name=\"simulated_s\" value=\"1.5\"/>"), std::string::npos) << xml;
}

// A -j run whose worker wrote nothing (it could not run its file) still has
// that file as a case: an error, not a missing test.
TEST_F(Host, AMergedJunitCountsAWorkerThatWroteNothingAsAnError) {
  qvsim::JunitReport one(qvsim::RunIdentity{"w", "", "PROG", "1.0", "m.so", "ab", "m.vars", "1.1.0", "2026-01-02T03:04:05", "h1"});
  qvsim::Scenario s;
  s.path = "a.qvs";
  one.on_scenario_start(s);
  qvsim::ScenarioResult r;
  r.path = "a.qvs";
  r.expectations = 2;
  one.on_scenario_end(r);
  std::string error;
  const std::string worker = (dir_ / "worker.xml").string(), merged = (dir_ / "merged.xml").string();
  ASSERT_TRUE(one.write(worker, error)) << error;
  ASSERT_TRUE(qvsim::JunitReport::merge({{"a.qvs", slurp(worker), 0, {}, {}}, {"b.qvs", "", 2, {}, {}}}, merged, error)) << error;
  const std::string xml = slurp(merged);
  EXPECT_NE(xml.find("<testsuite name=\"qvsim PROG\" tests=\"2\" failures=\"0\" errors=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("hostname=\"h1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("name=\"b.qvs\">\n      <error message=\"the worker that ran it wrote no result (exit status 2)\""),
            std::string::npos) << xml;
  EXPECT_NE(xml.find("<property name=\"module sha256\" value=\"ab\"/>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace qvtest
