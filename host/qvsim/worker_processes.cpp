/*
 * Starts worker processes with their output going to files and collects them as they end, in one
 * implementation for Windows and one for POSIX. start adds a record to running_ and hands out the
 * next id; wait_any blocks until a worker ends, removes its record and returns that id with the
 * exit status. Ids are used up only by successful starts and do not repeat, so they stay valid
 * while positions in running_ shift.
 */
#include "worker_processes.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Passed to posix_spawn so that a worker gets this process's environment.
extern char** environ;
#endif

namespace qvsim {

#if defined(_WIN32)

namespace {

// One argument as the C runtime reads it back from a command line:
// quoted, with backslashes doubled only where a quote follows them.
std::string quoted_argument(const std::string& a) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string out = "\"";
  // Backslashes are held back until the next character shows whether they need doubling.
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1: the pairs read back as n, and the odd one
    // escapes the quote. One backslash and a quote thus become three and a quote.
    if (c == '"') out.append(2 * backslashes + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows these, so they are doubled to keep it from being escaped.
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// Handles are not inherited by default; the TRUE in sa lets the worker use this one. An existing
// file is emptied.
HANDLE inheritable_file(const std::string& path) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

WorkerProcesses::~WorkerProcesses() {
  // Closing the handle does not end the worker; one still running carries on.
  for (const Running& r : running_) CloseHandle(static_cast<HANDLE>(r.handle));
}

unsigned long WorkerProcesses::self_id() { return GetCurrentProcessId(); }

int WorkerProcesses::start(const std::string& program, const std::vector<std::string>& args, const std::string& out,
                           const std::string& err) {
  // The program comes first because the worker's runtime takes argv[0] from the command line.
  std::string line = quoted_argument(program);
  for (const std::string& a : args) line += " " + quoted_argument(a);
  HANDLE o = inheritable_file(out), e = inheritable_file(err);
  if (o == INVALID_HANDLE_VALUE || e == INVALID_HANDLE_VALUE) {
    if (o != INVALID_HANDLE_VALUE) CloseHandle(o);
    if (e != INVALID_HANDLE_VALUE) CloseHandle(e);
    return -1;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  // STARTF_USESTDHANDLES applies to all three streams, so input has to be passed on as well.
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = o;
  si.hStdError = e;
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The worker holds its own inherited copies, so these are closed whether or not it started.
  CloseHandle(o);
  CloseHandle(e);
  if (!ok) return -1;
  // Only the process handle is kept; wait_any needs it for the wait and the exit code, then closes
  // it.
  CloseHandle(pi.hThread);
  running_.push_back({next_id_, pi.hProcess, 0});
  return next_id_++;
}

std::pair<int, int> WorkerProcesses::wait_any() {
  if (running_.empty()) return {-1, 0};
  std::vector<HANDLE> handles;
  // Built in the order of running_, so the index that the wait returns fits both vectors.
  for (const Running& r : running_) handles.push_back(static_cast<HANDLE>(r.handle));
  const DWORD w = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
  const size_t i = w - WAIT_OBJECT_0;
  // WAIT_FAILED is a huge number and ends up here too.
  if (i >= handles.size()) return {-1, 0};
  // Preset to 1 so that a failed query does not look like success.
  DWORD code = 1;
  GetExitCodeProcess(handles[i], &code);
  CloseHandle(handles[i]);
  const int id = running_[i].id;
  running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
  return {id, static_cast<int>(code)};
}

#else

WorkerProcesses::~WorkerProcesses() = default;

unsigned long WorkerProcesses::self_id() { return static_cast<unsigned long>(::getpid()); }

int WorkerProcesses::start(const std::string& program, const std::vector<std::string>& args, const std::string& out,
                           const std::string& err) {
  // all owns the strings that argv points into, so it must stay unchanged until the spawn returns.
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The files are opened in the worker as descriptors 1 and 2; this process's own output is
  // untouched.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself instead of setting errno.
  if (rc != 0) return -1;
  running_.push_back({next_id_, nullptr, static_cast<long>(pid)});
  return next_id_++;
}

// wait reports any child of this process. One that start did not record is reaped, its status
// dropped, and the loop waits again.
std::pair<int, int> WorkerProcesses::wait_any() {
  while (!running_.empty()) {
    int status = 0;
    const pid_t pid = ::wait(&status);
    if (pid < 0) return {-1, 0};
    const auto it = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.pid == pid; });
    if (it == running_.end()) continue;
    const int id = it->id;
    running_.erase(it);
    // A worker killed by a signal was interrupted.
    return {id, WIFEXITED(status) ? WEXITSTATUS(status) : 5};
  }
  return {-1, 0};
}

#endif

}  // namespace qvsim
