// SHA-256 on Linux, from nettle.
#include "sha256_stream.h"

#include <nettle/sha2.h>

#include <vector>

namespace qvsim {

bool sha256_of_stream(std::istream& in, Sha256Digest& digest, std::string&) {
  std::vector<char> chunk(1 << 16);
  sha256_ctx context;
  sha256_init(&context);
  // A last, short read sets the fail state but still leaves bytes to hash, hence the gcount test:
  // 100000 bytes go in as 65536, then 34464.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
    sha256_update(&context, static_cast<size_t>(in.gcount()), reinterpret_cast<const uint8_t*>(chunk.data()));
  sha256_digest(&context, digest.size(), digest.data());
  return true;
}

}  // namespace qvsim
