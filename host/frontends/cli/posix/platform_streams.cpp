/*
 * Ignores SIGPIPE and points a stream's own descriptor at /dev/null.
 */
#include "platform_streams.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qvsim {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

// If the null device cannot be opened, the stream stays as it was.
void send_to_null_device(std::FILE* stream) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, fileno(stream));
    ::close(null);
  }
}

// POSIX streams are bytes already.
void use_binary_standard_streams() {}

}  // namespace qvsim
