// A private folder on POSIX: mkdtemp's folder (mode 0700); files created
// new and read without following a link.
#include "private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvsim {

std::optional<PrivateFolder> PrivateFolder::create(const std::string& prefix, std::string& error) {
  const auto found = temporary_folder(error);
  if (!found) return std::nullopt;
  const std::filesystem::path& base = *found;
  // mkdtemp writes the name it chose over the six X's in place, so path must be a string of our
  // own and holds the real folder afterwards.
  std::string path = (base / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(path.data()) == nullptr) {  // mode 0700, a name no one had
    error = "cannot create a folder in " + base.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return PrivateFolder(path);
}

bool PrivateFolder::create_file(const std::string& name, std::string& error) const {
  const std::string path = file(name);
  // O_EXCL with O_CREAT fails with EEXIST if the name is taken, even by a dangling link. The
  // descriptor is closed at once: only the empty file is wanted.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

std::string PrivateFolder::read(const std::string& name) const {
  const int fd = ::open(file(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal before any byte came is no end of the file, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file.
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace qvsim
