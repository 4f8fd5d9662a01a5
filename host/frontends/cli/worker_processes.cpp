/*
 * Runs worker processes with their output sent to new files and reports them as they end. start
 * records each process in running_ and returns its id; wait_any blocks until one ends, removes it
 * and returns its id with an exit code or signal; the destructor ends and collects those left. The
 * Windows half waits on process handles. The POSIX half also keeps process ids in g_pids, a table
 * shared with the signal handler's stop_all and changed only while SIGINT and SIGTERM are blocked.
 */
#include "worker_processes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <atomic>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Passed to posix_spawn so that the worker gets this process's environment.
extern char** environ;
#endif

namespace qvsim {

std::string signal_text(int signal) {
#if defined(_WIN32)
  return "signal " + std::to_string(signal);
#else
  // strsignal may give null, and then the number stands alone; otherwise the text is like "signal
  // 15 (Terminated)".
  const char* name = ::strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
#endif
}

#if defined(_WIN32)

namespace {

// One argument as the C runtime reads it back from a command line:
// quoted, with backslashes doubled only where a quote follows them.
std::string quoted_argument(const std::string& a) {
  // Blanks and quotes would split or alter the argument, and an empty one would disappear;
  // anything else goes in as it is.
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // With n backslashes waiting, 2n + 1 go before a quote: the pairs read back as n backslashes
    // and the odd one escapes the quote. For n = 2 that is five.
    if (c == '"') out.append(2 * backslashes + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows, so an argument of a blank and one backslash ends in two backslashes
  // and the quote.
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

HANDLE new_inheritable_file(const std::string& path) {
  // Handles are not inherited by default; without TRUE here the worker could not use the file as
  // its output.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string windows_error(DWORD code) {
  char text[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return s.empty() ? "Windows error " + std::to_string(code) : s;
}

}  // namespace

WorkerProcesses::~WorkerProcesses() {
  for (const Running& r : running_) {
    TerminateProcess(static_cast<HANDLE>(r.handle), 1);
    // Termination is asynchronous, so the destructor waits until the worker has really ended.
    WaitForSingleObject(static_cast<HANDLE>(r.handle), INFINITE);
    CloseHandle(static_cast<HANDLE>(r.handle));
  }
}

// A console's Ctrl-C reaches every process attached to it, the workers
// included: each stops by itself.
void WorkerProcesses::stop_all() {}

std::optional<std::string> WorkerProcesses::own_executable(std::string& error) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) {
      error = "cannot find qvsim's own file: " + windows_error(GetLastError());
      return std::nullopt;
    }
    // A path that fits returns a length below the buffer size; a cut one returns the size itself,
    // and 260 characters grow to 520.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

int WorkerProcesses::start(const std::string& program, const std::vector<std::string>& args, const std::string& out,
                           const std::string& err, std::string& error) {
  std::string line = quoted_argument(program);
  for (const std::string& a : args) line += " " + quoted_argument(a);
  HANDLE o = new_inheritable_file(out);
  if (o == INVALID_HANDLE_VALUE) {
    error = "cannot create " + out + ": " + windows_error(GetLastError());
    return -1;
  }
  HANDLE e = new_inheritable_file(err);
  if (e == INVALID_HANDLE_VALUE) {
    error = "cannot create " + err + ": " + windows_error(GetLastError());
    CloseHandle(o);
    return -1;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = o;
  si.hStdError = e;
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // Saved at once, since closing the handles may overwrite the last error.
  const DWORD why = GetLastError();
  // The worker has inherited its own copies; these would only keep the files open here.
  CloseHandle(o);
  CloseHandle(e);
  if (!ok) {
    error = "cannot start " + program + ": " + windows_error(why);
    return -1;
  }
  CloseHandle(pi.hThread);
  running_.push_back({next_id_, pi.hProcess, 0});
  return next_id_++;
}

WorkerProcesses::Ended WorkerProcesses::wait_any() {
  if (running_.empty()) return {};
  std::vector<HANDLE> handles;
  for (const Running& r : running_) handles.push_back(static_cast<HANDLE>(r.handle));
  const DWORD w = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
  // The wait returns WAIT_OBJECT_0 plus the position in handles, which matches running_; a failed
  // wait gives a value past the end.
  const size_t i = w - WAIT_OBJECT_0;
  if (i >= handles.size()) return {};
  DWORD code = 1;
  GetExitCodeProcess(handles[i], &code);
  CloseHandle(handles[i]);
  const int id = running_[i].id;
  running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
  return {id, static_cast<int>(code), 0};
}

#else

namespace {

// The workers' process ids, for stop_all in a signal handler: a slot is
// filled with signals blocked and emptied before the worker is reaped, so
// that no signal can reach a process id that has been given to another.
std::atomic<pid_t> g_pids[WorkerProcesses::kMost];
// A signal handler may touch only lock-free atomics: a lock held by the interrupted code would
// never be released.
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Blocks SIGINT and SIGTERM while it lives.
class StopSignalsBlocked {
 public:
  // Keeps the calling thread's former mask, so the destructor restores it even if the signals were
  // already blocked.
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

// Zero marks a free slot, which start can fill again. Call it before the pid is reaped, with the
// stop signals blocked.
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
      // Not yet reaped, the worker still owns its pid, so the kill below cannot hit another
      // process.
      forget(pid);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    // A signal may interrupt the wait; it is repeated until the worker is collected.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// Runs inside a signal handler, so it uses nothing but atomic loads and kill. It leaves running_
// alone; the ended workers are still collected by wait_any or the destructor.
void WorkerProcesses::stop_all() {
  for (auto& slot : g_pids) {
    const pid_t pid = slot.load();
    // The test matters: kill with pid 0 would signal this process's whole group.
    if (pid > 0) ::kill(pid, SIGTERM);
  }
}

std::optional<std::string> WorkerProcesses::own_executable(std::string& error) {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error and adds no terminator, so a full buffer counts as
  // too long.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) {
    error = std::string("cannot find qvsim's own file (/proc/self/exe): ") + (n < 0 ? std::strerror(errno) : "too long");
    return std::nullopt;
  }
  path.resize(static_cast<size_t>(n));
  return path;
}

int WorkerProcesses::start(const std::string& program, const std::vector<std::string>& args, const std::string& out,
                           const std::string& err, std::string& error) {
  // argv points into these copies, program first, so the vector must stay unchanged until the
  // spawn has returned.
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // New files only, never through a link planted in their place.
  constexpr int kNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are opened in the worker, not here; mode 0600 leaves the files to their
  // owner.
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
  // The spawn happens with SIGINT and SIGTERM blocked, and a child inherits that mask; without the
  // empty one the worker would not react to stop_all.
  posix_spawnattr_setsigmask(&attributes, &none);
  // Ignored signals stay ignored in a new program, so they are set back to their defaults
  // explicitly.
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The mask and the defaults take effect only through these flags.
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
    // posix_spawn returns its error number, so rc is read rather than errno.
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
    // WNOWAIT leaves the ended child to be collected by the waitpid below, once forget has cleared
    // its slot.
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
    // A worker ended by a signal carries code 0, so the signal must be looked at too: SIGTERM
    // gives {id, 0, 15}, while an exit with 2 gives {id, 2, 0}.
    if (WIFSIGNALED(status)) return {id, 0, WTERMSIG(status)};
    return {id, WIFEXITED(status) ? WEXITSTATUS(status) : 1, 0};
  }
  // Reached when no worker is left to wait for.
  return {};
}

#endif

}  // namespace qvsim
