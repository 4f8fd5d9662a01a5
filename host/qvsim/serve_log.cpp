/*
 * Writes the log through one stdio stream, where cycles are only counted in pending_ until another
 * line or close() needs them written out. Each line is flushed as it is written, and every writing
 * call does nothing while file_ is null.
 */
#include "serve_log.h"

#include "values.h"

namespace qvsim {

bool ServeLog::open(const std::string& path, const std::string& header, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write the log " + path;
    return false;
  }
  std::fputs(header.c_str(), file_);
  std::fflush(file_);
  return true;
}

void ServeLog::write_cycles() {
  if (!file_ || pending_ == 0) return;
  std::fprintf(file_, "run %llu cycle%s\n", static_cast<unsigned long long>(pending_), pending_ == 1 ? "" : "s");
  std::fflush(file_);
  pending_ = 0;
}

void ServeLog::write(const std::string& name, const std::string& value, int64_t time_ns, uint64_t cycle,
                     const std::string& client) {
  if (!file_) return;
  // The cycles go first to keep the order of events: with pending_ at 3, the log gets "run 3
  // cycles" and then the set line.
  write_cycles();
  std::fprintf(file_, "set %s = %s   # t = %s, after cycle %llu, client %s\n", name.c_str(), value.c_str(),
               format_seconds(time_ns).c_str(), static_cast<unsigned long long>(cycle), client.c_str());
  std::fflush(file_);
}

void ServeLog::note(const std::string& text) {
  if (!file_) return;
  write_cycles();
  std::fprintf(file_, "# %s\n", text.c_str());
  std::fflush(file_);
}

// Writes the trailing cycles while the stream is still open. Nulling file_ makes a repeated call,
// such as the destructor's, return at once.
void ServeLog::close() {
  if (!file_) return;
  write_cycles();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace qvsim
