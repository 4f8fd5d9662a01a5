/*
 * Appends JSON text to a caller's string piece by piece, keeping track of commas with a single
 * flag. Values and keys first add a comma if something precedes them in their container. Opening a
 * container or writing a key raises the flag again, so what follows gets none. Calls must be made
 * in valid JSON order, as nothing here checks nesting.
 */
#include "dap_json_writer.h"

#include <array>
#include <charconv>

#include "utf8_text.h"

namespace qvsim {

namespace {

// Bytes written as they stand in the common case: printable ASCII but the quote and the backslash.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  // 0x7F counts as plain, since JSON needs no escape for it; bytes from 0x80 up do not, which
  // sends them to the UTF-8 check.
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

}  // namespace

void JsonWriter::separate() {
  if (!first_) out_ += ',';
  first_ = false;
}

JsonWriter& JsonWriter::open(char c) {
  separate();
  out_ += c;
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::close(char c) {
  out_ += c;
  // The closed container is itself an element of the outer one, so what comes next there needs a
  // comma; this is why no stack is kept.
  first_ = false;
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  out_ += '"';
  out_ += name;
  out_ += "\":";
  first_ = true;  // the value that follows takes no comma
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  // The common case: printable ASCII with nothing to escape, copied whole.
  size_t i = 0;
  while (i < text.size() && kPlain[static_cast<unsigned char>(text[i])]) ++i;
  if (i == text.size()) {
    out_ += '"';
    out_ += text;
    out_ += '"';
    return *this;
  }
  // The bytes before i are ASCII, so checking the rest is enough. Only the comma has been written
  // so far, and dump adds its own quotes.
  if (!is_utf8(text.substr(i))) {
    out_ += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return *this;
  }
  static const char kHex[] = "0123456789abcdef";
  out_ += '"';
  size_t run = 0;  // start of the bytes not yet copied
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // For a"b the quote at index 1 copies "a", writes the escape and sets run to 2; the append
    // after the loop then adds "b".
    out_.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 15];
    }
  }
  out_.append(text, run, text.size() - run);
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::value(int64_t n) {
  separate();
  // The longest int64_t, -9223372036854775808, takes 20 characters, so the conversion cannot run
  // out of room.
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  return *this;
}

JsonWriter& JsonWriter::value(uint64_t n) {
  separate();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  return *this;
}

JsonWriter& JsonWriter::value(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::value(const nlohmann::json& document) {
  separate();
  if (document.is_object() && document.empty()) {
    out_ += "{}";  // most responses' body
    return *this;
  }
  out_ += document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return *this;
}

}  // namespace qvsim
