// qvsim run -j --coverage: the run's coverage is the sum of its workers',
// and a file whose worker gave none (a crash) or a damaged one leaves the
// run without coverage files rather than with less than it did.
#include "coverage.h"
#include "host_fixture.h"
#include "run_files.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;

class ParallelCoverage : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    o_.module_path = QV_MODULE_PATH;
    o_.map_path = QV_MAP_PATH;
    o_.files = {"a.qvs", "b.qvs"};
    o_.coverage = (dir_ / "cov.json").string();
    o_.cobertura = (dir_ / "cov.xml").string();
    o_.lcov = (dir_ / "cov.info").string();
    ASSERT_TRUE(qvsim::cli::open_run_files(parts_, files_));
  }
  // A worker's report: the coverage of a scenario that sets AI_01's raw count.
  std::string worker_report(int raw) {
    qvsim::Coverage c(module(), map());
    EXPECT_TRUE(run("set RAW_06 = " + std::to_string(raw) + "\nrun 2 cycles\nexpect AI_01.RAW == " +
                        std::to_string(raw) + "\n", 100'000'000, {&c})
                    .parsed);
    return c.json();
  }
  bool merge(const std::vector<qvsim::cli::FileCoverage>& reports) {
    Captured out(dir_ / "out.txt");
    return qvsim::cli::write_merged_coverage(parts_, files_, reports, out.file());
  }
  std::vector<fs::path> outputs() const { return {o_.coverage, files_.coverage_text, o_.cobertura, o_.lcov}; }

  qvsim::cli::RunOptions o_;
  qvsim::cli::RunSettings settings_;
  qvsim::ModuleIdentity identity_{};
  qvsim::cli::RunParts parts_{o_, settings_, module(), map(), identity_};
  qvsim::cli::RunFiles files_;
};

TEST_F(ParallelCoverage, IsTheSumOfTheWorkersReports) {
  const std::string a = worker_report(2234), b = worker_report(100);  // b: AI_01 under range
  ASSERT_TRUE(merge({{"a.qvs", a}, {"b.qvs", b}}));
  std::string error;
  const auto merged = qvsim::Coverage::parse_json(slurp(o_.coverage), error);
  const auto first = qvsim::Coverage::parse_json(a, error), second = qvsim::Coverage::parse_json(b, error);
  ASSERT_TRUE(merged && first && second) << error;
  for (size_t i = 0; i < merged->size(); ++i)
    for (size_t k = 0; k < (*merged)[i].seen.size(); ++k)
      ASSERT_EQ((*merged)[i].seen[k], (*first)[i].seen[k] + (*second)[i].seen[k]) << (*merged)[i].field;
  for (const fs::path& f : outputs()) EXPECT_GT(fs::file_size(f), 0u) << f;
}

TEST_F(ParallelCoverage, AFileWithoutAReportLeavesNoCoverageFiles) {
  const std::string a = worker_report(2234);
  for (const std::string& second : {std::string(), a.substr(0, a.size() / 2)}) {  // none, cut short
    ASSERT_TRUE(qvsim::cli::open_run_files(parts_, files_));
    EXPECT_FALSE(merge({{"a.qvs", a}, {"b.qvs", second}}));
    for (const fs::path& f : outputs()) EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(dir_ / "listings" / "Z_FS06_AI_R.lst"));
  }
}

}  // namespace
}  // namespace qvtest
