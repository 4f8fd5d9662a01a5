// The commands of qvsim, each a thin layer over the host's parts.
#pragma once

#include <string>
#include <vector>

namespace qvsim::cli {

int run(int argc, char** argv);   // qvsim run
int vars(int argc, char** argv);  // qvsim vars
int coverage(int argc, char** argv);  // qvsim coverage
int serve(int argc, char** argv);     // qvsim serve
int dap(int argc, char** argv);       // qvsim dap

// qvsim run -j: the files in worker processes (options: the run's own, files
// aside); returns the run's exit status.
int run_parallel(const std::string& self, const std::vector<std::string>& options, const std::vector<std::string>& files,
                 unsigned jobs, const std::string& junit, const std::string& report);

}  // namespace qvsim::cli
