// Worker processes on POSIX: posix_spawn, and waitid for whichever ends
// first.
#include "worker_processes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;

namespace qvsim {

std::string signal_text(int signal) {
  const char* name = ::strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}

namespace {

// The workers' process ids, for stop_all in a signal handler: a slot is
// filled with signals blocked and emptied before the worker is reaped, so
// that no signal can reach a process id that has been given to another.
std::atomic<pid_t> g_pids[WorkerProcesses::kMost];
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Blocks SIGINT and SIGTERM while it lives.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void forget(pid_t pid) {
  for (auto& slot : g_pids)
    if (slot.load() == pid) slot.store(0);
}

}  // namespace

WorkerProcesses::~WorkerProcesses() {
  for (const Running& r : running_) {
    const auto pid = static_cast<pid_t>(r.pid);
    {
      StopSignalsBlocked blocked;
      forget(pid);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void WorkerProcesses::stop_all() {
  for (auto& slot : g_pids) {
    const pid_t pid = slot.load();
    if (pid > 0) ::kill(pid, SIGTERM);
  }
}

std::optional<std::string> WorkerProcesses::own_executable(std::string& error) {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) {
    error = std::string("cannot find qvsim's own file (/proc/self/exe): ") + (n < 0 ? std::strerror(errno) : "too long");
    return std::nullopt;
  }
  path.resize(static_cast<size_t>(n));
  return path;
}

int WorkerProcesses::start(const std::string& program, const std::vector<std::string>& args, const std::string& out,
                           const std::string& err, std::string& error) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // New files only, never through a link planted in their place.
  constexpr int kNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), kNew, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), kNew, 0600);
  // The worker starts with no signal blocked and SIGINT, SIGTERM and SIGPIPE
  // as a program starts with them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = 0;
  {
    StopSignalsBlocked blocked;  // a stop request meets the worker in g_pids, or before it starts
    rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (rc == 0) {
      auto free_slot = std::find_if(std::begin(g_pids), std::end(g_pids), [](const auto& s) { return s.load() == 0; });
      if (free_slot != std::end(g_pids)) free_slot->store(pid);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    error = "cannot start " + program + ": " + std::strerror(rc);
    return -1;
  }
  running_.push_back({next_id_, nullptr, static_cast<long>(pid)});
  return next_id_++;
}

WorkerProcesses::Ended WorkerProcesses::wait_any() {
  while (!running_.empty()) {
    // Seen ended, but not yet reaped: its process id stays its own until
    // it has left g_pids.
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    const pid_t pid = info.si_pid;
    {
      StopSignalsBlocked blocked;
      forget(pid);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const auto it = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.pid == pid; });
    if (it == running_.end()) continue;  // not one of ours
    const int id = it->id;
    running_.erase(it);
    if (WIFSIGNALED(status)) return {id, 0, WTERMSIG(status)};
    return {id, WIFEXITED(status) ? WEXITSTATUS(status) : 1, 0};
  }
  return {};
}

}  // namespace qvsim
