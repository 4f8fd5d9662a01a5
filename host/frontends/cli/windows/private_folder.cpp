// A private folder on Windows: a new random name in the user's own
// temporary folder; files created new and read without following a link.
#include "private_folder.h"

#include <cstdio>
#include <random>
#include <windows.h>

namespace qvsim {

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

}  // namespace qvsim
