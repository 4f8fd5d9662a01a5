#include "dap_transport.h"

#include <algorithm>
#include <cstring>

namespace qvsim {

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
