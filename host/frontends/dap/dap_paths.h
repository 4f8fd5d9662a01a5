// Small helpers the debug adapter's parts share.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace qvsim {

// A path as the client and the scenario may both name it: absolute, with links resolved.
inline std::string canonical(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

inline std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace qvsim
