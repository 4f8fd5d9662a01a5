// Small text helpers shared by the host's parts.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qvsim {

inline std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An instance-data offset the map has no name for, as "+0x1BC".
inline std::string hex_offset(uint32_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "+0x%03X", static_cast<unsigned>(offset));
  return text;
}

// Text made safe for an XML (or SVG) attribute or element.
inline std::string xml_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // XML 1.0 allows no control characters but tab and line breaks.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') out += '?';
        else out += c;
    }
  }
  return out;
}

}  // namespace qvsim
