// The standard streams' few platform actions, each defined once in posix/
// and windows/.
#pragma once

#include <cstdio>

namespace qvsim {

// A write to a closed pipe fails with EPIPE instead of killing the process
// (Windows has no such signal: nothing to do).
void ignore_broken_pipes();

// From now on the stream writes to the null device.
void send_to_null_device(std::FILE* stream);

// Standard input and output pass bytes as they are (Windows would turn
// LF into CR LF otherwise).
void use_binary_standard_streams();

}  // namespace qvsim
