// The platform's SHA-256 of a stream, for sha256.cpp: nettle on Linux
// (posix/), the system's CNG on Windows (windows/).
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>

namespace qvsim {

using Sha256Digest = std::array<uint8_t, 32>;

// The digest of what is left of in, read to its end; false, with a reason,
// when the platform offers no SHA-256.
bool sha256_of_stream(std::istream& in, Sha256Digest& digest, std::string& error);

}  // namespace qvsim
