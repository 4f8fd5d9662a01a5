// qvsim run -j N: each scenario file in a worker process of its own (the
// module keeps its state in static data: one module per process), N at a
// time; their output printed, and their JUnit cases, report sections and
// coverage merged, in the files' order, as a serial run prints them. The files and
// options have been checked as a serial run checks them before any worker
// starts. An interrupt stops the workers, which end their scenario as
// interrupted ones; a worker that crashes or cannot start is an error of
// its file, never a result it did not give.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "exit_status.h"
#include "html_report.h"
#include "junit_report.h"
#include "parallel_coverage.h"
#include "parallel_workers.h"
#include "private_folder.h"
#include "requirements_section.h"
#include "standard_output.h"
#include "whole_file.h"
#include "worker_processes.h"

namespace qvsim::cli {

namespace {

const char* kBeforeItBegan = "the run was interrupted before the scenario began";

// A worker's output as text: on Windows its lines end in CR LF, which
// printing them again would double.
std::vector<std::string> lines_of(std::string text) {
  std::erase(text, '\r');
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// "3 passed, 0 failed, 1 halted": a run's closing count.
bool is_closing_count(const std::string& line) {
  const size_t digits = line.find_first_not_of("0123456789");
  return digits > 0 && digits != std::string::npos && line.compare(digits, 9, " passed, ") == 0;
}

// The whole run, as the files' results are merged in their order.
struct Merged {
  ExitStatus total = ExitStatus::Passed;
  unsigned passed = 0, failed = 0, halted = 0, empty = 0, interrupted = 0, errors = 0;
  std::vector<JunitReport::Part> cases;
  std::vector<std::string> pages;
  std::string missing_page;  // a file whose report section is missing
};

// File i's worker's requirement results into the run's matrix; a worker
// that gave none leaves its checks not reached.
void merge_requirements(const ParallelRun& run, size_t i, const PrivateFolder& folder, Merged& m) {
  const std::string text = folder.read(name_of(i, ".trace.json"));
  if (text.empty()) return;
  std::string error;
  if (!run.requirements->merge_part(i, nlohmann::json::parse(text, nullptr, false), error)) {
    std::fprintf(stderr, "qvsim: %s: %s\n", run.files[i].c_str(), error.c_str());
    m.total = combine(m.total, ExitStatus::Failed);
  }
}

// Prints file i's worker's lines but its banner and closing count, and its
// standard error; whether it was interrupted before it said anything.
bool print_worker_output(const ParallelRun& run, size_t i, const Worker& w, const PrivateFolder& folder,
                         PrintedOutput& printed) {
  const auto out = lines_of(folder.read(name_of(i, ".out")));
  const bool result = w.error.empty();
  bool said = false;  // the worker printed a line of its own
  for (size_t k = 0; k < out.size(); ++k) {
    if (k == 0 && out[k] == run.banner) continue;  // printed once
    if (result && k + 1 == out.size() && is_closing_count(out[k])) continue;
    // Its own coverage lines: the run prints the merged report's instead.
    if (!run.coverage.empty() && (out[k].starts_with("element coverage: ") || out[k].starts_with("MC/DC: "))) continue;
    said = true;
    if (!printed.check()) std::printf("%s\n", out[k].c_str());
  }
  const bool stopped_early = result && w.status == static_cast<int>(ExitStatus::Interrupted) && !said;
  if (stopped_early && !printed.check()) std::printf("INTERRUPTED %s: %s\n", run.files[i].c_str(), kBeforeItBegan);
  std::string err = folder.read(name_of(i, ".err"));
  std::erase(err, '\r');
  std::fputs(err.c_str(), stderr);
  return stopped_early;
}

// Counts a file's result, or its error (said here) if its worker gave none.
void count_result(const std::string& file, ExitStatus status, const std::string& error, PrintedOutput& printed,
                  Merged& m) {
  if (!error.empty()) {
    ++m.errors;
    m.total = combine(m.total, ExitStatus::Failed);
    if (!printed.check()) std::printf("ERROR %s: %s\n", file.c_str(), error.c_str());
    return;
  }
  m.total = combine(m.total, status);
  switch (status) {
    case ExitStatus::Passed: ++m.passed; break;
    case ExitStatus::Failed: ++m.failed; break;
    case ExitStatus::Halted: ++m.halted; break;
    case ExitStatus::NothingChecked: ++m.empty; break;
    case ExitStatus::Interrupted: ++m.interrupted; break;
    case ExitStatus::BadInput: break;
  }
}

// File i's worker's output, result, report section and JUnit case, merged.
void merge_worker(const ParallelRun& run, size_t i, const Worker& w, const PrivateFolder& folder,
                  PrintedOutput& printed, Merged& m) {
  const bool stopped_early = print_worker_output(run, i, w, folder, printed);
  const auto status = static_cast<ExitStatus>(w.status);
  std::string error = w.error;
  if (error.empty() && status == ExitStatus::BadInput) error = "its worker refused it (see above)";
  count_result(run.files[i], status, error, printed, m);
  if (run.requirements) merge_requirements(run, i, folder, m);
  if (!run.report.empty()) {
    std::string page = folder.read(name_of(i, ".html"));
    if (page.empty()) {
      if (m.missing_page.empty())
        m.missing_page = run.files[i] + " (" + (error.empty() ? "no report from its worker" : error) + ")";
    } else {
      m.pages.push_back(std::move(page));
    }
  }
  if (!run.junit.empty()) {
    // The worker's own case, or an error case for a file whose worker gave
    // no result: never more passed than the run gave.
    JunitReport::Part part{run.files[i], folder.read(name_of(i, ".xml")), w.status, {}, {}};
    if (!error.empty()) {
      part.error = "ERROR: " + error;
      part.type = w.crashed ? "crashed" : "not run";
    } else if (status == ExitStatus::Interrupted && stopped_early) {
      part.error = std::string("INTERRUPTED: ") + kBeforeItBegan;
      part.type = "interrupted";
    }
    m.cases.push_back(std::move(part));
  }
}

// "3 passed, 0 failed, 1 halted": the count of the whole run.
void print_closing_count(const Merged& m, PrintedOutput& printed) {
  std::string extra;
  if (m.halted) extra += ", " + std::to_string(m.halted) + " halted";
  if (m.empty) extra += ", " + std::to_string(m.empty) + " checked nothing";
  if (m.interrupted) extra += ", " + std::to_string(m.interrupted) + " interrupted";
  if (m.errors) extra += ", " + std::to_string(m.errors) + (m.errors == 1 ? " error" : " errors");
  if (!printed.check()) std::printf("%u passed, %u failed%s\n", m.passed, m.failed, extra.c_str());
}

// The requirements line, as a serial run prints it, and the matrix's file.
void finish_requirements(const ParallelRun& run, PrintedOutput& printed, Merged& m) {
  if (!run.requirements) return;
  if (!printed.check()) std::printf("%s\n", run.requirements->summary().c_str());
  std::string error;
  if (!run.traceability.empty() &&
      !write_whole_file(run.traceability, run.requirements->json(run.run).dump(2) + "\n", "traceability matrix", error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    m.total = combine(m.total, ExitStatus::Failed);
  }
}

// The run's JUnit file and report from the workers' parts (the report
// with the merged coverage, when there is one).
void write_merged_files(const ParallelRun& run, Merged& m, const CoverageReport* coverage) {
  if (!run.junit.empty()) {
    std::string error;
    const JunitReport::Properties properties =
        run.requirements ? run.requirements->suite_properties() : JunitReport::Properties{};
    if (!JunitReport::merge(m.cases, run.junit, error, properties)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      m.total = combine(m.total, ExitStatus::Failed);
    }
  }
  if (!run.report.empty()) {
    std::string error;
    if (!m.missing_page.empty()) {
      // A page without that file would look better than the run went.
      std::error_code ec;
      std::filesystem::remove(run.report, ec);
      std::fprintf(stderr, "qvsim: no report written: %s has no section\n", m.missing_page.c_str());
      m.total = combine(m.total, ExitStatus::Failed);
    } else if (!HtmlReport::merge(m.pages, run.report, error, coverage,
                                  run.requirements ? requirements_section(*run.requirements) : "")) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      m.total = combine(m.total, ExitStatus::Failed);
    }
  }
}

}  // namespace

int run_parallel(const ParallelRun& run) {
  ignore_broken_pipes();
  std::string why;
  const auto self = WorkerProcesses::own_executable(why);
  if (!self) {
    std::fprintf(stderr, "qvsim: -j: %s\n", why.c_str());
    return static_cast<int>(ExitStatus::BadInput);
  }
  auto folder = PrivateFolder::create("qvsim-j", why);
  if (!folder) {
    std::fprintf(stderr, "qvsim: -j: %s\n", why.c_str());
    return static_cast<int>(ExitStatus::BadInput);
  }
  PrintedOutput printed(stdout);
  std::printf("%s\n", run.banner.c_str());
  const std::vector<Worker> workers = run_workers(run, *self, *folder);

  // Output in the files' order: the banner once, each worker's lines but its
  // banner and closing count, then the count of the whole run.
  Merged merged;
  if (run_was_stopped()) merged.total = ExitStatus::Interrupted;
  for (size_t i = 0; i < workers.size(); ++i)
    if (workers[i].state != Worker::NotRun)  // as a serial run leaves the files after an interrupt
      merge_worker(run, i, workers[i], *folder, printed, merged);
  // The requirements line, then the coverage's, as a serial run prints them.
  finish_requirements(run, printed, merged);
  std::optional<CoverageReport> coverage;
  if (!run.coverage.empty()) {
    coverage = merge_parallel_coverage(run, workers, *folder, stdout);
    printed.check();
    if (!coverage) merged.total = combine(merged.total, ExitStatus::Failed);
    if (run.export_coverage && !run.export_coverage(coverage ? &*coverage : nullptr))
      merged.total = combine(merged.total, ExitStatus::Failed);
  }
  print_closing_count(merged, printed);
  write_merged_files(run, merged, coverage ? &*coverage : nullptr);
  if (printed.lost()) {
    std::fprintf(stderr, "qvsim: %s\n", printed.message().c_str());
    merged.total = combine(merged.total, ExitStatus::Failed);
  }
  return static_cast<int>(merged.total);
}

}  // namespace qvsim::cli
