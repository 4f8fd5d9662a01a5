/*
 * Opens a file in binary mode, has the platform's stream hash consume it to the end, and turns the
 * 32 digest bytes into 64 hex digits.
 */
#include "sha256.h"

#include <fstream>

#include "sha256_stream.h"

namespace qvsim {

namespace {

std::string hex(const Sha256Digest& digest) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  // High half first: 0xA7 becomes "a7".
  for (uint8_t b : digest) out += kDigits[b >> 4], out += kDigits[b & 15];
  return out;
}

}  // namespace

std::optional<std::string> sha256_of_file(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  Sha256Digest digest;
  if (!sha256_of_stream(in, digest, error)) return std::nullopt;
  return hex(digest);
}

}  // namespace qvsim
