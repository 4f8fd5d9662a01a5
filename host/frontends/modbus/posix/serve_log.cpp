/*
 * Turns a live run into scenario text by holding back the count of cycles until a line has to
 * follow them, then putting one run line before it. The printing steps hand their result to put,
 * which keeps the first failure in error_; from then on nothing more is printed. A stream must be
 * opened or attached first.
 */
#include "serve_log.h"

#include <cerrno>
#include <cstring>

#include "values.h"

namespace qvsim {

bool ServeLog::open(const std::string& path, const std::string& header, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error = "cannot write the log " + path + ": " + std::strerror(errno);
    return false;
  }
  return attach(f, path, header, error);
}

bool ServeLog::attach(std::FILE* file, const std::string& name, const std::string& header, std::string& error) {
  // The stream is owned from here even if the header fails, so close still has it to release.
  file_ = file;
  name_ = name;
  if (!put(std::fputs(header.c_str(), file_)) || !flush()) {
    error = error_;
    return false;
  }
  return true;
}

bool ServeLog::put(int written) {
  if (written < 0 && error_.empty()) error_ = "cannot write the log " + name_ + ": " + std::strerror(errno);
  return error_.empty();
}

bool ServeLog::flush() {
  if (!file_) return false;
  if (error_.empty() && std::fflush(file_) != 0) put(-1);
  return error_.empty();
}

bool ServeLog::write_cycles() {
  if (!file_ || !error_.empty()) return false;
  // Several writes between the same two cycles share one run line: after 5 cycles, two writes give
  // "run 5 cycles" and two set lines.
  if (pending_ == 0) return true;
  if (!put(std::fprintf(file_, "run %llu cycle%s\n", static_cast<unsigned long long>(pending_), pending_ == 1 ? "" : "s")))
    return false;
  ++commands_;
  pending_ = 0;
  return flush();
}

bool ServeLog::write(const std::string& name, const std::string& value, int64_t time_ns, uint64_t cycle,
                     const std::string& client) {
  if (!write_cycles()) return false;
  if (!put(std::fprintf(file_, "set %s = %s   # t = %s, after cycle %llu, client %s\n", name.c_str(), value.c_str(),
                        format_seconds(time_ns).c_str(), static_cast<unsigned long long>(cycle), client.c_str())))
    return false;
  ++commands_;
  return true;
}

bool ServeLog::note(const std::string& text) {
  return write_cycles() && put(std::fprintf(file_, "# %s\n", text.c_str()));
}

bool ServeLog::close() {
  if (!file_) return error_.empty();
  write_cycles();
  flush();
  // Closing writes out what is still buffered, so a full disk may show only here.
  if (std::fclose(file_) != 0) put(-1);
  file_ = nullptr;
  return error_.empty();
}

}  // namespace qvsim
