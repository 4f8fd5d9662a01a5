// SHA-256 of a file, from a well-kept library: nettle on Linux, the system's
// CNG (bcrypt) on Windows.
#pragma once

#include <optional>
#include <string>

namespace qvsim {

// The digest as 64 lowercase hex digits; nullopt, with a reason, when the
// file cannot be read.
std::optional<std::string> sha256_of_file(const std::string& path, std::string& error);

}  // namespace qvsim
