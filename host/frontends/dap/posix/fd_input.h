// What FdTransport keeps to read its input on Linux: the descriptor alone,
// as poll() says whether input waits.
#pragma once

namespace qvsim {

struct FdInput {
  int fd;
};

}  // namespace qvsim
