// A debug adapter's standard input and output on Linux: read() and write(),
// with poll() to ask whether input waits.
#include "dap_transport.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qvsim {

size_t FdTransport::read(char* buffer, size_t size) {
  for (;;) {
    const auto n = ::read(in_.fd, buffer, size);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

bool FdTransport::ready() {
  pollfd p{in_.fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

void FdTransport::write(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const auto n = ::write(out_, data + done, static_cast<unsigned>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client has gone
    done += static_cast<size_t>(n);
  }
}

}  // namespace qvsim
