// SHA-256 on Windows, from the system's CNG (bcrypt).
#include "sha256_stream.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

namespace qvsim {

bool sha256_of_stream(std::istream& in, Sha256Digest& digest, std::string& error) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The hash is created only if the provider opened. If creation fails, algorithm is already set
  // and must be closed before returning. With no object buffer passed, CNG manages the hash's
  // memory itself.
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
      BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0) {
    error = "SHA-256 is not available";
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    return false;
  }
  std::vector<char> chunk(1 << 16);
  // The gcount test lets the final, partly filled chunk be hashed too.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
    BCryptHashData(hash, reinterpret_cast<PUCHAR>(chunk.data()), static_cast<ULONG>(in.gcount()), 0);
  BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  // The hash goes before the provider it was created from.
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return true;
}

}  // namespace qvsim
