// The floor of a debug adapter's stop: a program that reads framed messages
// ("Content-Length: N", a blank line, N bytes) on standard input and answers
// each with a framed reply of the same size, with the least work there is.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool write_all(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(1, data, size);
    if (n <= 0) return false;
    data += n, size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  std::string buffer;
  char chunk[65536];
  size_t used = 0;
  for (;;) {
    const size_t end = buffer.find("\r\n\r\n", used);
    const size_t length_at = end == std::string::npos ? end : buffer.find("Content-Length: ", used);
    if (end != std::string::npos && length_at < end) {
      const size_t size = std::strtoul(buffer.c_str() + length_at + 16, nullptr, 10);
      if (buffer.size() >= end + 4 + size) {
        // The reply: the same header and a body of as many bytes.
        std::string reply = "Content-Length: " + std::to_string(size) + "\r\n\r\n";
        reply.append(buffer, end + 4, size);
        if (!write_all(reply.data(), reply.size())) return 0;
        used = end + 4 + size;
        if (used == buffer.size()) buffer.clear(), used = 0;
        continue;
      }
    }
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n <= 0) return 0;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}
