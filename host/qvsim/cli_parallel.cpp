// qvsim run -j N: each scenario file in a worker process of its own (the
// module keeps its state in static data: one module per process), N at a
// time; their output printed, and their JUnit cases and report sections
// written, in the files' order, as a serial run prints them.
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
#include "whole_file.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace qvsim::cli {

#if !defined(_WIN32)
namespace {

std::string slurp(const std::string& path) { return read_whole_file(path).value_or(""); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace
#endif

int run_parallel(const std::string& self, const std::vector<std::string>& options, const std::vector<std::string>& files,
                 unsigned jobs, const std::string& junit, const std::string& report) {
#if defined(_WIN32)
  (void)self, (void)options, (void)files, (void)jobs, (void)junit, (void)report;
  std::fprintf(stderr, "qvsim: -j is not available on Windows: run the files without it\n");
  return static_cast<int>(ExitStatus::BadInput);
#else
  const auto dir = std::filesystem::temp_directory_path() / ("qvsim-j-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Worker {
    pid_t pid = -1;
    int status = -1;
    std::string out, err, junit, report;
  };
  std::vector<Worker> workers(files.size());
  size_t next = 0, running = 0, finished = 0;
  auto start = [&](size_t i) {
    Worker& w = workers[i];
    w.out = (dir / (std::to_string(i) + ".out")).string();
    w.err = (dir / (std::to_string(i) + ".err")).string();
    w.junit = (dir / (std::to_string(i) + ".xml")).string();
    w.report = (dir / (std::to_string(i) + ".html")).string();
    std::vector<std::string> args = {self, "run"};
    args.insert(args.end(), options.begin(), options.end());
    if (!junit.empty()) args.insert(args.end(), {"--junit", w.junit});
    if (!report.empty()) args.insert(args.end(), {"--report", w.report});
    args.push_back(files[i]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, w.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, w.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&w.pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) w.pid = -1, w.status = static_cast<int>(ExitStatus::BadInput);
    else ++running;
  };
  while (finished < files.size()) {
    while (running < jobs && next < files.size()) start(next++);
    if (running == 0) {
      ++finished;
      continue;
    }
    int status = 0;
    const pid_t pid = ::wait(&status);
    if (pid < 0) break;
    for (Worker& w : workers)
      if (w.pid == pid) w.status = WIFEXITED(status) ? WEXITSTATUS(status) : static_cast<int>(ExitStatus::Interrupted);
    --running;
    ++finished;
  }

  // Output in the files' order: the banner once, each worker's lines but its
  // banner and closing count, then the count of the whole run.
  ExitStatus total = ExitStatus::Passed;
  unsigned passed = 0, failed = 0, halted = 0, empty = 0, interrupted = 0;
  std::string cases;
  std::vector<std::string> pages;
  double wall = 0;  // the workers' own times, added up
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
    if (!junit.empty()) {
      const std::string xml = slurp(w.junit);
      const size_t from = xml.find("    <testcase"), to = xml.rfind("</testcase>");
      if (from != std::string::npos && to != std::string::npos) cases += xml.substr(from, to + 12 - from);
      const size_t suite = xml.find("<testsuite ");
      const size_t time = suite == std::string::npos ? suite : xml.find("time=\"", suite);
      if (time != std::string::npos) wall += std::strtod(xml.c_str() + time + 6, nullptr);
    }
  }
  std::string extra;
  if (halted) extra += ", " + std::to_string(halted) + " halted";
  if (empty) extra += ", " + std::to_string(empty) + " checked nothing";
  if (interrupted) extra += ", " + std::to_string(interrupted) + " interrupted";
  std::printf("%u passed, %u failed%s\n", passed, failed, extra.c_str());
  if (!junit.empty()) {
    const size_t errors = halted + interrupted;
    char head[256];
    std::snprintf(head, sizeof head, "tests=\"%zu\" failures=\"%u\" errors=\"%zu\" skipped=\"%u\" time=\"%.6f\"",
                  files.size(), failed, errors, empty, wall);
    const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"qvsim\" ") + head +
                            ">\n  <testsuite name=\"qvsim\" " + head + ">\n" + cases + "  </testsuite>\n</testsuites>\n";
    std::string error;
    if (!write_whole_file(junit, xml, "JUnit report", error)) {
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
#endif
}

}  // namespace qvsim::cli
