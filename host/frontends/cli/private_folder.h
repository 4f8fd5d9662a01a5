// A folder of this process's own for temporary files: a new, unguessable
// name in the temporary folder, readable by this user only (mode 0700 on
// POSIX), never one that was there before. Files in it are created anew,
// never through a link, and the folder goes with everything in it when the
// object does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qvsim {

class PrivateFolder {
 public:
  // A new folder named PREFIX-XXXXXX in the temporary folder; nullopt with
  // the reason if none could be made.
  static std::optional<PrivateFolder> create(const std::string& prefix, std::string& error);

  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  ~PrivateFolder();

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const;
  // Creates the file name, empty (mode 0600); false if anything is in its
  // place already, a link included.
  bool create_file(const std::string& name, std::string& error) const;
  // The text of a file in the folder (a link is not followed); empty if it
  // cannot be read.
  std::string read(const std::string& name) const;

 private:
  explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
  // The user's folder for temporary files, or nullopt with the reason.
  static std::optional<std::filesystem::path> temporary_folder(std::string& error);
  std::string path_;
};

}  // namespace qvsim
