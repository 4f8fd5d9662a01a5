// What FdTransport keeps to read its input on Linux: nothing, as poll()
// says whether input waits.
#pragma once

namespace qvsim {

struct FdInput {};

}  // namespace qvsim
