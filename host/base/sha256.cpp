#include "sha256.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#else
#include <nettle/sha2.h>
#endif

namespace qvsim {

namespace {

std::string hex(const uint8_t* digest, size_t n) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += kDigits[digest[i] >> 4], out += kDigits[digest[i] & 15];
  return out;
}

}  // namespace

std::optional<std::string> sha256_of_file(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::vector<char> chunk(1 << 16);
  uint8_t digest[32];
#if defined(_WIN32)
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
      BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0) {
    error = "SHA-256 is not available";
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    return std::nullopt;
  }
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
    BCryptHashData(hash, reinterpret_cast<PUCHAR>(chunk.data()), static_cast<ULONG>(in.gcount()), 0);
  BCryptFinishHash(hash, digest, sizeof digest, 0);
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
#else
  sha256_ctx context;
  sha256_init(&context);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
    sha256_update(&context, static_cast<size_t>(in.gcount()), reinterpret_cast<const uint8_t*>(chunk.data()));
  sha256_digest(&context, sizeof digest, digest);
#endif
  return hex(digest, sizeof digest);
}

}  // namespace qvsim
