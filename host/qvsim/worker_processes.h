// Worker processes, the platform's way: a program started with arguments,
// its standard output and error going to files, and a wait for whichever
// ends first. (POSIX: posix_spawn and wait; Windows: CreateProcess and
// WaitForMultipleObjects.)
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qvsim {

class WorkerProcesses {
 public:
  // At most this many run at once (Windows waits on at most 64 handles).
  static constexpr unsigned kMost = 64;

  ~WorkerProcesses();
  // Starts one; its id, or -1 if it could not be started.
  int start(const std::string& program, const std::vector<std::string>& args, const std::string& out,
            const std::string& err);
  // Waits for one that runs to end: its id and exit status; {-1, 0} if none runs.
  std::pair<int, int> wait_any();
  // An id for this process, for names of its own temporary files.
  static unsigned long self_id();

 private:
  struct Running {
    int id;
    void* handle;  // Windows: the process handle
    long pid;      // POSIX: the process id
  };
  std::vector<Running> running_;
  int next_id_ = 0;
};

}  // namespace qvsim
