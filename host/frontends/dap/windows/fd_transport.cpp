// A debug adapter's standard input and output on Windows: _read() and
// _write(), with a thread that reads the input ahead so that ready() can
// say whether some waits.
#include "dap_transport.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace qvsim {

namespace {

// Starts, once, the thread that reads input.fd into input.pending.
void start_reader(FdInput& input) {
  if (input.reader_started) return;
  input.reader_started = true;
  std::thread([&input] {
    char chunk[65536];
    for (;;) {
      const auto n = _read(input.fd, chunk, sizeof chunk);
      std::unique_lock<std::mutex> lock(input.mutex);
      if (n <= 0) {
        input.reader_ended = true;
        input.arrived.notify_all();
        return;
      }
      input.pending.append(chunk, static_cast<size_t>(n));
      input.arrived.notify_all();
      // A client that writes faster than the adapter reads waits in its pipe, not in this memory.
      input.taken.wait(lock, [&input] { return input.pending.size() < FdInput::kMaxPending; });
    }
  }).detach();  // a read of standard input cannot be interrupted; the process's end ends it
}

}  // namespace

size_t FdTransport::read(char* buffer, size_t size) {
  start_reader(in_);
  std::unique_lock<std::mutex> lock(in_.mutex);
  in_.arrived.wait(lock, [this] { return !in_.pending.empty() || in_.reader_ended; });
  const size_t n = std::min(size, in_.pending.size());
  std::memcpy(buffer, in_.pending.data(), n);
  in_.pending.erase(0, n);
  in_.taken.notify_all();
  return n;
}

bool FdTransport::ready() {
  start_reader(in_);
  std::lock_guard<std::mutex> lock(in_.mutex);
  return !in_.pending.empty() || in_.reader_ended;
}

void FdTransport::write(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const auto n = _write(out_, data + done, static_cast<unsigned>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client has gone
    done += static_cast<size_t>(n);
  }
}

}  // namespace qvsim
