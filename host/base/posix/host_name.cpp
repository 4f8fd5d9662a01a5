// The host's name on Linux, from gethostname.
#include "host_name.h"

#include <unistd.h>

namespace qvsim {

std::string host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
}

}  // namespace qvsim
