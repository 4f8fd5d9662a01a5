// qvsim run -j's workers: each scenario file run by `qvsim run` in a worker
// process of its own, N at a time, its output and reports in files of a
// private folder; an interrupt stops them all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli.h"
#include "private_folder.h"

namespace qvsim::cli {

// What one file's worker gave.
struct Worker {
  enum State { NotRun, Started, Ended } state = NotRun;
  int status = 0;      // its exit status, once ended
  std::string error;   // why it gave no result of its own (a crash, a failed start)
  bool crashed = false;
};

// Runs the files' workers (self is this program's file) until all have
// ended or an interrupt has stopped them; what each gave, by file.
std::vector<Worker> run_workers(const ParallelRun& run, const std::string& self, const PrivateFolder& folder);

// Whether an interrupt has stopped the run.
bool run_was_stopped();

// The name of a file's worker's file in the folder: "3.out".
std::string name_of(size_t i, const char* extension);

}  // namespace qvsim::cli
