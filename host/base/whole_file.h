// A file read or written whole, in binary mode (one line ending on every
// platform), saying so when it could not be.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace qvsim {

inline std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline bool write_whole_file(const std::string& path, const std::string& text, const char* what, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    error = std::string("cannot write the ") + what + " " + path;
    return false;
  }
  return true;
}

// Whether a file can be created at path (it is, empty): outputs are
// checked before a run, not found unwritable after it.
inline bool can_create(const std::string& path) { return static_cast<bool>(std::ofstream(path, std::ios::binary)); }

}  // namespace qvsim
