#include "parallel_workers.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "exit_status.h"
#include "stop_signals.h"
#include "worker_processes.h"

namespace qvsim::cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;
extern "C" void on_parallel_stop(int) {
  g_stop = 1;
  WorkerProcesses::stop_all();
}

// Starts file i's worker: the run's options, a report of each kind asked
// for, and the file; its id, or -1 with the worker ended and its error said.
int start_worker(const ParallelRun& run, size_t i, const std::string& self, const PrivateFolder& folder,
                 WorkerProcesses& processes, Worker& w) {
  std::vector<std::string> args = {"run"};
  args.insert(args.end(), run.options.begin(), run.options.end());
  bool made = true;
  // The workers write their reports into files made here, new.
  if (!run.junit.empty()) {
    made = made && folder.create_file(name_of(i, ".xml"), w.error);
    args.insert(args.end(), {"--junit", folder.file(name_of(i, ".xml"))});
  }
  if (!run.report.empty()) {
    made = made && folder.create_file(name_of(i, ".html"), w.error);
    args.insert(args.end(), {"--report", folder.file(name_of(i, ".html"))});
  }
  if (!run.coverage.empty()) {
    // (its summary beside it, made here too)
    made = made && folder.create_file(name_of(i, ".json"), w.error) && folder.create_file(name_of(i, ".txt"), w.error);
    args.insert(args.end(), {"--coverage", folder.file(name_of(i, ".json"))});
  }
  if (run.requirements) {
    made = made && folder.create_file(name_of(i, ".trace.json"), w.error);
    args.insert(args.end(), {"--traceability-part", folder.file(name_of(i, ".trace.json"))});
  }
  args.push_back(run.files[i]);
  const int id = made ? processes.start(self, args, folder.file(name_of(i, ".out")), folder.file(name_of(i, ".err")),
                                        w.error)
                      : -1;
  w.state = id < 0 ? Worker::Ended : Worker::Started;
  return id;
}

// A worker's end: its exit status, an interrupt's, or a crash.
void record_end(const WorkerProcesses::Ended& ended, Worker& w) {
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

// Runs the workers, run.jobs at a time at most, while no interrupt stops
// the run; every one has ended when it returns.
void run_all(const ParallelRun& run, const std::string& self, const PrivateFolder& folder,
             std::vector<Worker>& workers) {
  WorkerProcesses processes;  // none outlives this function
  catch_stop_signals(on_parallel_stop);
  const unsigned jobs = std::min(run.jobs, WorkerProcesses::kMost);
  std::vector<size_t> file_of;  // by worker id
  size_t next = 0;
  unsigned running = 0;
  while ((next < workers.size() && !g_stop) || running > 0) {
    while (running < jobs && next < workers.size() && !g_stop) {
      const size_t i = next++;
      const int id = start_worker(run, i, self, folder, processes, workers[i]);
      if (id < 0) continue;
      file_of.resize(static_cast<size_t>(id) + 1);
      file_of[static_cast<size_t>(id)] = i;
      ++running;
      if (g_stop) WorkerProcesses::stop_all();  // a stop that came while it started
    }
    if (running == 0) continue;
    const auto ended = processes.wait_any();
    if (ended.id < 0) break;
    --running;
    record_end(ended, workers[file_of[static_cast<size_t>(ended.id)]]);
  }
}

}  // namespace

std::vector<Worker> run_workers(const ParallelRun& run, const std::string& self, const PrivateFolder& folder) {
  std::vector<Worker> workers(run.files.size());
  run_all(run, self, folder, workers);
  for (Worker& w : workers)
    if (w.state == Worker::Started) {  // its end was never seen: no result
      w.state = Worker::Ended;
      w.error = "its worker's end was not seen";
    }
  return workers;
}

bool run_was_stopped() { return g_stop != 0; }

std::string name_of(size_t i, const char* extension) { return std::to_string(i) + extension; }

}  // namespace qvsim::cli
