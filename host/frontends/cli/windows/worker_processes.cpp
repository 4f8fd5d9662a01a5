// Worker processes on Windows: CreateProcess, and WaitForMultipleObjects
// for whichever ends first.
#include "worker_processes.h"

#include <windows.h>

namespace qvsim {

std::string signal_text(int signal) { return "signal " + std::to_string(signal); }

namespace {

// One argument as the C runtime reads it back from a command line:
// quoted, with backslashes doubled only where a quote follows them.
std::string quoted_argument(const std::string& a) {
  // An empty argument must be quoted or it would vanish from the line. Backslashes alone need no
  // quoting, so C:\a\b passes through unchanged.
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character decides their fate. One backslash before
    // a quote becomes three and the quote: two read back as the backslash, the third escapes the
    // quote. Before another character they go out as they came.
    if (c == '"') out.append(2 * backslashes + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes meet the closing quote, so they are doubled to keep it from being read as
  // an escaped one.
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// The TRUE makes the handle inheritable, which the worker needs to write to it; CREATE_NEW fails
// if the path already exists.
HANDLE new_inheritable_file(const std::string& path) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string windows_error(DWORD code) {
  // Starts empty so that a failed lookup leaves no text and the code's number is given instead.
  char text[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return s.empty() ? "Windows error " + std::to_string(code) : s;
}

}  // namespace

WorkerProcesses::~WorkerProcesses() {
  for (const Running& r : running_) {
    // TerminateProcess only begins the ending; the wait makes sure the worker is gone before its
    // handle is closed.
    TerminateProcess(static_cast<HANDLE>(r.handle), 1);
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
    // A result equal to the buffer size means the path was cut short, so the buffer doubles and
    // the call is repeated.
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
  // Kept before the CloseHandle calls, which could replace the error code.
  const DWORD why = GetLastError();
  CloseHandle(o);
  CloseHandle(e);
  if (!ok) {
    error = "cannot start " + program + ": " + windows_error(why);
    return -1;
  }
  CloseHandle(pi.hThread);
  // The process handle now belongs to running_, until wait_any or the destructor closes it.
  running_.push_back({next_id_, pi.hProcess, 0});
  return next_id_++;
}

WorkerProcesses::Ended WorkerProcesses::wait_any() {
  if (running_.empty()) return {};
  std::vector<HANDLE> handles;
  // Same order as running_, so the index the wait returns picks the entry in both.
  for (const Running& r : running_) handles.push_back(static_cast<HANDLE>(r.handle));
  const DWORD w = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
  const size_t i = w - WAIT_OBJECT_0;
  // WAIT_FAILED is far above every index and ends here as well.
  if (i >= handles.size()) return {};
  DWORD code = 1;
  GetExitCodeProcess(handles[i], &code);
  CloseHandle(handles[i]);
  const int id = running_[i].id;
  running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
  return {id, static_cast<int>(code), 0};
}

}  // namespace qvsim
