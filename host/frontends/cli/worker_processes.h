// Worker processes, the platform's way: a program started with arguments,
// its standard output and error going to new files, and a wait for
// whichever ends first. (posix/: posix_spawn and waitid; windows/:
// CreateProcess and WaitForMultipleObjects.)
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvsim {

class WorkerProcesses {
 public:
  // At most this many run at once (Windows waits on at most 64 handles).
  static constexpr unsigned kMost = 64;

  // How a worker ended: its exit status, or the signal that ended it (POSIX).
  struct Ended {
    int id = -1;        // -1: none was running
    int status = 0;     // the exit status, if it exited
    int signal = 0;     // the signal that killed it, or 0
  };

  WorkerProcesses() = default;
  WorkerProcesses(const WorkerProcesses&) = delete;
  WorkerProcesses& operator=(const WorkerProcesses&) = delete;
  // Workers still running are stopped and waited for: none outlives this.
  ~WorkerProcesses();

  // Starts one, its output and error in files that must not exist yet (a
  // link in their place is not followed); its id, or -1 with the reason.
  int start(const std::string& program, const std::vector<std::string>& args, const std::string& out,
            const std::string& err, std::string& error);
  // Waits for one that runs to end.
  Ended wait_any();
  // Asks every running worker to stop (POSIX: SIGTERM; it ends its scenario
  // after its cycle as an interrupted one). Safe in a signal handler.
  static void stop_all();

  // This program's own file, found from the system (not from argv[0], which
  // may name another file or none); nullopt with the reason.
  static std::optional<std::string> own_executable(std::string& error);

 private:
  struct Running {
    int id;
    void* handle;  // Windows: the process handle
    long pid;      // POSIX: the process id
  };
  std::vector<Running> running_;
  int next_id_ = 0;
};

// What a signal is called, for messages: "signal 11 (Segmentation fault)".
std::string signal_text(int signal);

}  // namespace qvsim
