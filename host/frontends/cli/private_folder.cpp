// A private folder's portable parts; making it and its files is each
// platform's own (posix/ and windows/).
#include "private_folder.h"

#include <filesystem>
#include <system_error>

namespace qvsim {

std::optional<std::filesystem::path> PrivateFolder::temporary_folder(std::string& error) {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    error = "no temporary folder: " + ec.message();
    return std::nullopt;
  }
  return base;
}

std::string PrivateFolder::file(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  // remove_all takes a link away without following it.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qvsim
