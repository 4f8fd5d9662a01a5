// The host's name on Windows, from the environment.
#include "host_name.h"

#include <cstdlib>

namespace qvsim {

std::string host_name() {
  const char* name = std::getenv("COMPUTERNAME");
  return name && *name ? name : "unknown";
}

}  // namespace qvsim
