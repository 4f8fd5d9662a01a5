/*
 * Turns file: URIs into lexically normal paths, and paths into percent-encoded file: URIs. Both
 * directions work on bytes, and drive letters gain or lose the slash that a URI puts before them.
 */
#include "lsp_uri.h"

#include <cctype>
#include <filesystem>

#include "path_text.h"

namespace qvsim::lsp {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool has_drive(const std::string& p, size_t at) { return has_drive_letter(p, at); }

}  // namespace

std::string normal_path(const std::string& path) {
  const bool absolute = (!path.empty() && (path[0] == '/' || path[0] == '\\')) || has_drive(path, 0);
  // With an error_code, current_path gives an empty path on failure instead of throwing, and the
  // result then starts at the root.
  std::error_code ec;
  if (absolute) return normal_path_text(path);
  return normal_path_text(std::filesystem::current_path(ec).generic_string() + "/" + path);
}

std::optional<std::string> path_of_uri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.size() < scheme.size() || uri.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  std::string rest = uri.substr(scheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string authority = rest.substr(0, slash);
  if (!authority.empty() && authority != "localhost") return std::nullopt;  // a file on another host
  std::string path;
  for (size_t i = slash; i < rest.size(); ++i) {
    // Tested before decoding, so an escaped %3F or %23 stays part of the path.
    if (rest[i] == '?' || rest[i] == '#') break;
    // Both digits must be there, or the whole URI is refused: "%3A" gives 3 * 16 + 10 = 58, a
    // colon, while a trailing "%3" gives nullopt.
    if (rest[i] == '%' && i + 2 < rest.size() && hex_digit(rest[i + 1]) >= 0 && hex_digit(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex_digit(rest[i + 1]) * 16 + hex_digit(rest[i + 2]));
      i += 2;
    } else if (rest[i] == '%') {
      return std::nullopt;
    } else {
      path += rest[i];
    }
  }
  // A decoded %00 would end the path early wherever it is passed on as a C string.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  if (has_drive(path, 1)) path.erase(0, 1);  // "/c:/x" is "c:/x"
  return normal_path_text(path);
}

std::string uri_of_path(const std::string& path) {
  // The bytes as they are, no conversion through a code page; a drive
  // letter's path with its separators as a URI writes them.
  std::string p = path;
  if (has_drive(p, 0)) {
    for (char& c : p)
      if (c == '\\') c = '/';
    p = "/" + p;
  }
  static const char* kHex = "0123456789ABCDEF";
  std::string out = "file://";
  for (char c : p) {
    // isalnum and the shift need an unsigned value: byte 0xC3 is written as %C3, where a negative
    // char would index outside kHex.
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') out += c;
    else out += {'%', kHex[b >> 4], kHex[b & 15]};
  }
  return out;
}

}  // namespace qvsim::lsp
