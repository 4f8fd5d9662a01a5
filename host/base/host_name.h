// The name of the host this process runs on, as the reports give it.
#pragma once

#include <string>

namespace qvsim {

// The host's name, or "unknown" when the system gives none.
std::string host_name();

}  // namespace qvsim
