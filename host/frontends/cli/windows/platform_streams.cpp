/*
 * Handles the standard streams through C runtime descriptors; Windows raises no SIGPIPE, so there
 * is nothing to ignore.
 */
#include "platform_streams.h"

#include <fcntl.h>
#include <io.h>

namespace qvsim {

void ignore_broken_pipes() {}

void send_to_null_device(std::FILE* stream) {
  const int null = _open("NUL", _O_WRONLY);
  if (null >= 0) {
    // Repoints the stream's own descriptor, so existing FILE pointers keep working.
    _dup2(null, _fileno(stream));
    _close(null);
  }
}

void use_binary_standard_streams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

}  // namespace qvsim
