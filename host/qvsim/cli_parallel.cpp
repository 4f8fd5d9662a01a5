// qvsim run -j N: each scenario file in a worker process of its own (the
// module keeps its state in static data: one module per process), N at a
// time; their output printed, and their JUnit cases and report sections
// written, in the files' order, as a serial run prints them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "console_report.h"
#include "exit_status.h"
#include "html_report.h"
#include "junit_report.h"
#include "whole_file.h"
#include "worker_processes.h"

namespace qvsim::cli {

namespace {

// A worker's output as text: on Windows its lines end in CR LF, which
// printing them again would double.
std::string slurp(const std::string& path) {
  std::string text = read_whole_file(path).value_or("");
  std::erase(text, '\r');
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace

int run_parallel(const std::string& self, const std::vector<std::string>& options, const std::vector<std::string>& files,
                 unsigned jobs, const std::string& junit, const std::string& report) {
  const auto dir = std::filesystem::temp_directory_path() / ("qvsim-j-" + std::to_string(WorkerProcesses::self_id()));
  std::filesystem::create_directories(dir);
  struct Worker {
    int status = static_cast<int>(ExitStatus::BadInput);  // until it has run
    std::string out, err, junit, report;
  };
  std::vector<Worker> workers(files.size());
  std::vector<size_t> file_of;  // by worker id
  WorkerProcesses processes;
  jobs = std::min(jobs, WorkerProcesses::kMost);
  size_t next = 0;
  unsigned running = 0;
  while (next < files.size() || running > 0) {
    while (running < jobs && next < files.size()) {
      const size_t i = next++;
      Worker& w = workers[i];
      w.out = (dir / (std::to_string(i) + ".out")).string();
      w.err = (dir / (std::to_string(i) + ".err")).string();
      w.junit = (dir / (std::to_string(i) + ".xml")).string();
      w.report = (dir / (std::to_string(i) + ".html")).string();
      std::vector<std::string> args = {"run"};
      args.insert(args.end(), options.begin(), options.end());
      if (!junit.empty()) args.insert(args.end(), {"--junit", w.junit});
      if (!report.empty()) args.insert(args.end(), {"--report", w.report});
      args.push_back(files[i]);
      const int id = processes.start(self, args, w.out, w.err);
      if (id < 0) continue;  // reported as bad input
      file_of.resize(static_cast<size_t>(id) + 1);
      file_of[static_cast<size_t>(id)] = i;
      ++running;
    }
    if (running == 0) continue;
    const auto [id, status] = processes.wait_any();
    if (id < 0) break;
    workers[file_of[static_cast<size_t>(id)]].status = status;
    --running;
  }

  // Output in the files' order: the banner once, each worker's lines but its
  // banner and closing count, then the count of the whole run.
  ExitStatus total = ExitStatus::Passed;
  unsigned passed = 0, failed = 0, halted = 0, empty = 0, interrupted = 0;
  std::vector<JunitReport::Part> cases;
  std::vector<std::string> pages;
  for (size_t i = 0; i < workers.size(); ++i) {
    const Worker& w = workers[i];
    const auto out = lines_of(slurp(w.out));
    for (size_t k = 0; k < out.size(); ++k) {
      if (k == 0 && i != 0) continue;                 // the banner, printed once
      if (k + 1 == out.size() && out.size() > 1) continue;  // the worker's own closing count
      std::printf("%s\n", out[k].c_str());
    }
    std::fputs(slurp(w.err).c_str(), stderr);
    const auto status = static_cast<ExitStatus>(w.status);
    total = combine(total, status);
    switch (status) {
      case ExitStatus::Passed: ++passed; break;
      case ExitStatus::Failed: ++failed; break;
      case ExitStatus::Halted: ++halted; break;
      case ExitStatus::NothingChecked: ++empty; break;
      case ExitStatus::Interrupted: ++interrupted; break;
      case ExitStatus::BadInput: break;
    }
    if (!report.empty()) pages.push_back(slurp(w.report));
    if (!junit.empty()) cases.push_back({files[i], slurp(w.junit), w.status});
  }
  std::string extra;
  if (halted) extra += ", " + std::to_string(halted) + " halted";
  if (empty) extra += ", " + std::to_string(empty) + " checked nothing";
  if (interrupted) extra += ", " + std::to_string(interrupted) + " interrupted";
  std::printf("%u passed, %u failed%s\n", passed, failed, extra.c_str());
  if (!junit.empty()) {
    std::string error;
    if (!JunitReport::merge(cases, junit, error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      total = combine(total, ExitStatus::Failed);
    }
  }
  if (!report.empty()) {
    std::string error;
    if (!HtmlReport::merge(pages, report, error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      total = combine(total, ExitStatus::Failed);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return static_cast<int>(total);
}

}  // namespace qvsim::cli
