// Writing an output file whole, in binary mode (one line ending on every
// platform), and saying so when the data did not reach it.
#pragma once

#include <fstream>
#include <string>

namespace qvsim {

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

}  // namespace qvsim
