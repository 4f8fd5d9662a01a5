#include "dap_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>

#include <thread>
#define QV_READ _read
#define QV_WRITE _write
#else
#include <poll.h>
#include <unistd.h>
#define QV_READ ::read
#define QV_WRITE ::write
#endif

namespace qvsim {

#if defined(_WIN32)
void FdTransport::start_reader() {
  if (reader_started_) return;
  reader_started_ = true;
  std::thread([this] {
    char chunk[65536];
    for (;;) {
      const auto n = QV_READ(in_, chunk, sizeof chunk);
      std::unique_lock<std::mutex> lock(mutex_);
      if (n <= 0) {
        reader_ended_ = true;
        arrived_.notify_all();
        return;
      }
      pending_.append(chunk, static_cast<size_t>(n));
      arrived_.notify_all();
      // A client that writes faster than the adapter reads waits in its pipe, not in this memory.
      taken_.wait(lock, [this] { return pending_.size() < kMaxPending; });
    }
  }).detach();  // a read of standard input cannot be interrupted; the process's end ends it
}

size_t FdTransport::read(char* buffer, size_t size) {
  start_reader();
  std::unique_lock<std::mutex> lock(mutex_);
  arrived_.wait(lock, [this] { return !pending_.empty() || reader_ended_; });
  const size_t n = std::min(size, pending_.size());
  std::memcpy(buffer, pending_.data(), n);
  pending_.erase(0, n);
  taken_.notify_all();
  return n;
}

bool FdTransport::ready() {
  start_reader();
  std::lock_guard<std::mutex> lock(mutex_);
  return !pending_.empty() || reader_ended_;
}
#else
size_t FdTransport::read(char* buffer, size_t size) {
  for (;;) {
    const auto n = QV_READ(in_, buffer, size);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

bool FdTransport::ready() {
  pollfd p{in_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}
#endif

void FdTransport::write(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const auto n = QV_WRITE(out_, data + done, static_cast<unsigned>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client has gone
    done += static_cast<size_t>(n);
  }
}

size_t MemoryTransport::read(char* buffer, size_t size) {
  while (burst_ < bursts_.size() && at_ == bursts_[burst_].size()) ++burst_, at_ = 0, looked_ = 0;  // the next burst comes
  if (burst_ == bursts_.size()) return 0;
  const std::string& b = bursts_[burst_];
  const size_t n = std::min({size, chunk_, b.size() - at_});
  std::memcpy(buffer, b.data() + at_, n);
  at_ += n;
  return n;
}

bool MemoryTransport::ready() {
  // Bytes of the burst that has come; or the end, once the last has been read.
  if (burst_ < bursts_.size() && at_ < bursts_[burst_].size()) return true;
  bool more = false;
  for (size_t k = burst_ + 1; k < bursts_.size(); ++k) more |= !bursts_[k].empty();
  return !more || (patience_ > 0 && ++looked_ > patience_);
}

}  // namespace qvsim
