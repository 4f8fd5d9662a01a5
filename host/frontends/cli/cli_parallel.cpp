// qvsim run -j N: each scenario file in a worker process of its own (the
// module keeps its state in static data: one module per process), N at a
// time; their output printed, and their JUnit cases and report sections
// written, in the files' order, as a serial run prints them. The files and
// options have been checked as a serial run checks them before any worker
// starts. An interrupt stops the workers, which end their scenario as
// interrupted ones; a worker that crashes or cannot start is an error of
// its file, never a result it did not give.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "exit_status.h"
#include "html_report.h"
#include "junit_report.h"
#include "private_folder.h"
#include "standard_output.h"
#include "stop_signals.h"
#include "whole_file.h"
#include "worker_processes.h"

namespace qvsim::cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;
extern "C" void on_parallel_stop(int) {
  g_stop = 1;
  WorkerProcesses::stop_all();
}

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

struct Worker {
  enum State { NotRun, Started, Ended } state = NotRun;
  int status = 0;      // its exit status, once ended
  std::string error;   // why it gave no result of its own (a crash, a failed start)
  bool crashed = false;
};

std::string name_of(size_t i, const char* extension) { return std::to_string(i) + extension; }

}  // namespace

int run_parallel(const ParallelRun& run) {
  const auto& files = run.files;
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

  std::vector<Worker> workers(files.size());
  std::vector<size_t> file_of;  // by worker id
  {
    WorkerProcesses processes;  // none outlives this block
    catch_stop_signals(on_parallel_stop);
    const unsigned jobs = std::min(run.jobs, WorkerProcesses::kMost);
    size_t next = 0;
    unsigned running = 0;
    while ((next < files.size() && !g_stop) || running > 0) {
      while (running < jobs && next < files.size() && !g_stop) {
        const size_t i = next++;
        Worker& w = workers[i];
        std::vector<std::string> args = {"run"};
        args.insert(args.end(), run.options.begin(), run.options.end());
        bool made = true;
        // The workers write their reports into files made here, new.
        if (!run.junit.empty()) {
          made = made && folder->create_file(name_of(i, ".xml"), w.error);
          args.insert(args.end(), {"--junit", folder->file(name_of(i, ".xml"))});
        }
        if (!run.report.empty()) {
          made = made && folder->create_file(name_of(i, ".html"), w.error);
          args.insert(args.end(), {"--report", folder->file(name_of(i, ".html"))});
        }
        args.push_back(files[i]);
        const int id = made ? processes.start(*self, args, folder->file(name_of(i, ".out")),
                                              folder->file(name_of(i, ".err")), w.error)
                            : -1;
        w.state = Worker::Ended;
        if (id < 0) continue;
        w.state = Worker::Started;
        file_of.resize(static_cast<size_t>(id) + 1);
        file_of[static_cast<size_t>(id)] = i;
        ++running;
        if (g_stop) WorkerProcesses::stop_all();  // a stop that came while it started
      }
      if (running == 0) continue;
      const auto ended = processes.wait_any();
      if (ended.id < 0) break;
      --running;
      Worker& w = workers[file_of[static_cast<size_t>(ended.id)]];
      w.state = Worker::Ended;
      w.status = ended.status;
      if (ended.signal && g_stop && (ended.signal == SIGINT || ended.signal == SIGTERM)) {
        w.status = static_cast<int>(ExitStatus::Interrupted);  // stopped before it could say so itself
      } else if (ended.signal) {
        w.error = "its worker crashed: " + signal_text(ended.signal);
        w.crashed = true;
      } else if (ended.status < 0 || ended.status > static_cast<int>(ExitStatus::Interrupted)) {
        char code[32];
        std::snprintf(code, sizeof code, "%d (0x%X)", ended.status, static_cast<unsigned>(ended.status));
        w.error = std::string("its worker crashed: exit status ") + code;
        w.crashed = true;
      }
    }
  }
  for (Worker& w : workers)
    if (w.state == Worker::Started) {  // its end was never seen: no result
      w.state = Worker::Ended;
      w.error = "its worker's end was not seen";
    }

  // Output in the files' order: the banner once, each worker's lines but its
  // banner and closing count, then the count of the whole run.
  ExitStatus total = g_stop ? ExitStatus::Interrupted : ExitStatus::Passed;
  unsigned passed = 0, failed = 0, halted = 0, empty = 0, interrupted = 0, errors = 0;
  std::vector<JunitReport::Part> cases;
  std::vector<std::string> pages;
  std::string missing_page;  // a file whose report section is missing
  for (size_t i = 0; i < workers.size(); ++i) {
    const Worker& w = workers[i];
    if (w.state == Worker::NotRun) continue;  // as a serial run leaves the files after an interrupt
    const auto out = lines_of(folder->read(name_of(i, ".out")));
    const bool result = w.error.empty();
    bool said = false;  // the worker printed a line of its own
    for (size_t k = 0; k < out.size(); ++k) {
      if (k == 0 && out[k] == run.banner) continue;  // printed once
      if (result && k + 1 == out.size() && is_closing_count(out[k])) continue;
      said = true;
      if (!printed.check()) std::printf("%s\n", out[k].c_str());
    }
    const char* kBeforeItBegan = "the run was interrupted before the scenario began";
    const bool stopped_early = result && w.status == static_cast<int>(ExitStatus::Interrupted) && !said;
    if (stopped_early && !printed.check()) std::printf("INTERRUPTED %s: %s\n", files[i].c_str(), kBeforeItBegan);
    std::string err = folder->read(name_of(i, ".err"));
    std::erase(err, '\r');
    std::fputs(err.c_str(), stderr);
    const auto status = static_cast<ExitStatus>(w.status);
    std::string error = w.error;
    if (error.empty() && status == ExitStatus::BadInput) error = "its worker refused it (see above)";
    if (!error.empty()) {
      ++errors;
      total = combine(total, ExitStatus::Failed);
      if (!printed.check()) std::printf("ERROR %s: %s\n", files[i].c_str(), error.c_str());
    } else {
      total = combine(total, status);
      switch (status) {
        case ExitStatus::Passed: ++passed; break;
        case ExitStatus::Failed: ++failed; break;
        case ExitStatus::Halted: ++halted; break;
        case ExitStatus::NothingChecked: ++empty; break;
        case ExitStatus::Interrupted: ++interrupted; break;
        case ExitStatus::BadInput: break;
      }
    }
    if (!run.report.empty()) {
      std::string page = folder->read(name_of(i, ".html"));
      if (page.empty()) {
        if (missing_page.empty()) missing_page = files[i] + " (" + (error.empty() ? "no report from its worker" : error) + ")";
      } else {
        pages.push_back(std::move(page));
      }
    }
    if (!run.junit.empty()) {
      // The worker's own case, or an error case for a file whose worker gave
      // no result: never more passed than the run gave.
      JunitReport::Part part{files[i], folder->read(name_of(i, ".xml")), w.status, {}, {}};
      if (!error.empty()) {
        part.error = "ERROR: " + error;
        part.type = w.crashed ? "crashed" : "not run";
      } else if (status == ExitStatus::Interrupted && stopped_early) {
        part.error = std::string("INTERRUPTED: ") + kBeforeItBegan;
        part.type = "interrupted";
      }
      cases.push_back(std::move(part));
    }
  }
  std::string extra;
  if (halted) extra += ", " + std::to_string(halted) + " halted";
  if (empty) extra += ", " + std::to_string(empty) + " checked nothing";
  if (interrupted) extra += ", " + std::to_string(interrupted) + " interrupted";
  if (errors) extra += ", " + std::to_string(errors) + (errors == 1 ? " error" : " errors");
  if (!printed.check()) std::printf("%u passed, %u failed%s\n", passed, failed, extra.c_str());
  if (!run.junit.empty()) {
    std::string error;
    if (!JunitReport::merge(cases, run.junit, error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      total = combine(total, ExitStatus::Failed);
    }
  }
  if (!run.report.empty()) {
    std::string error;
    if (!missing_page.empty()) {
      // A page without that file would look better than the run went.
      std::error_code ec;
      std::filesystem::remove(run.report, ec);
      std::fprintf(stderr, "qvsim: no report written: %s has no section\n", missing_page.c_str());
      total = combine(total, ExitStatus::Failed);
    } else if (!HtmlReport::merge(pages, run.report, error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      total = combine(total, ExitStatus::Failed);
    }
  }
  if (printed.lost()) {
    std::fprintf(stderr, "qvsim: %s\n", printed.message().c_str());
    total = combine(total, ExitStatus::Failed);
  }
  return static_cast<int>(total);
}

}  // namespace qvsim::cli
