#include "standard_output.h"

#include <cerrno>
#include <cstring>

namespace qvsim {

bool PrintedOutput::check() {
  if (lost_) return true;
  if (!std::ferror(out_)) return false;
  lost_ = true;
  // The failed write's own reason, if errno still holds one a write gives.
  for (int e : {EPIPE, ENOSPC, EIO, EBADF, EFBIG})
    if (errno == e) errno_ = e;
  // From now on the stream writes to the null device: nothing more is
  // tried on the closed one, and nothing fails again.
  send_to_null_device(out_);
  std::clearerr(out_);
  return true;
}

bool PrintedOutput::lost() {
  if (!lost_ && std::fflush(out_) != 0) errno_ = errno;
  return check();
}

std::string PrintedOutput::message() const {
  const std::string what = out_ == stderr ? "standard error" : "standard output";
  return "writing to " + what + " failed" + (errno_ ? std::string(" (") + std::strerror(errno_) + ")" : std::string()) +
         ", its reader gone or its file full: the rest was not printed; the files of the run are written";
}

}  // namespace qvsim
