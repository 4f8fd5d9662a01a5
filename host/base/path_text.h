// A path's text made lexically normal without the platform's path type,
// which on Windows converts through the code page and can change a UTF-8
// name: "." and "name/.." are dropped and separators written '/' (a
// backslash is one too in a path with a drive letter or one that starts
// with a backslash, as Windows writes them). Used to key files by path.
#pragma once

#include <cctype>
#include <string>
#include <vector>

namespace qvsim {

inline bool has_drive_letter(const std::string& p, size_t at = 0) {
  return p.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(p[at])) && p[at + 1] == ':';
}

inline std::string normal_path_text(std::string path) {
  if (has_drive_letter(path) || (!path.empty() && path[0] == '\\'))
    for (char& c : path)
      if (c == '\\') c = '/';
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t fixed = 0;  // parts no ".." goes above (a drive letter)
  for (size_t at = 0; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (parts.empty() && has_drive_letter(part) && part.size() == 2) {
      parts.push_back(part), fixed = 1;
    } else if (part == ".." && parts.size() > fixed && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || (!rooted && fixed == 0)) {
      parts.push_back(part);  // ".." above the root is the root
    }
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
  if (fixed == 1 && parts.size() == 1) out += "/";  // "c:/"
  return out;
}

}  // namespace qvsim
