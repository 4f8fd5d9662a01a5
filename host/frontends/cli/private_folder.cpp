#include "private_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvsim {

namespace {

// The user's folder for temporary files, or nullopt with the reason.
std::optional<std::filesystem::path> temporary_folder(std::string& error) {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    error = "no temporary folder: " + ec.message();
    return std::nullopt;
  }
  return base;
}

}  // namespace

std::string PrivateFolder::file(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  // remove_all takes a link away without following it.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

#if defined(_WIN32)

std::optional<PrivateFolder> PrivateFolder::create(const std::string& prefix, std::string& error) {
  const auto found = temporary_folder(error);
  if (!found) return std::nullopt;
  const std::filesystem::path& base = *found;
  // The user's own temporary folder is the user's alone; the name is still
  // new and random, and a folder already there is never taken.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const std::string path = (base / (prefix + "-" + suffix)).string();
    if (CreateDirectoryA(path.c_str(), nullptr)) return PrivateFolder(path);
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      error = "cannot create a folder in " + base.string() + " (Windows error " + std::to_string(GetLastError()) + ")";
      return std::nullopt;
    }
  }
  error = "cannot create a new folder in " + base.string();
  return std::nullopt;
}

bool PrivateFolder::create_file(const std::string& name, std::string& error) const {
  const std::string path = file(name);
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = "cannot create " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(h);
  return true;
}

std::string PrivateFolder::read(const std::string& name) const {
  const std::string path = file(name);
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(h);
  return text;
}

#else

std::optional<PrivateFolder> PrivateFolder::create(const std::string& prefix, std::string& error) {
  const auto found = temporary_folder(error);
  if (!found) return std::nullopt;
  const std::filesystem::path& base = *found;
  std::string path = (base / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(path.data()) == nullptr) {  // mode 0700, a name no one had
    error = "cannot create a folder in " + base.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return PrivateFolder(path);
}

bool PrivateFolder::create_file(const std::string& name, std::string& error) const {
  const std::string path = file(name);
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
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

#endif

}  // namespace qvsim
