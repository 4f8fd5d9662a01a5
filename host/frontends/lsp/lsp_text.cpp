/*
 * Converts between the editor's UTF-16 columns and byte offsets in UTF-8 text, and splits lines
 * into words. Both conversions walk the text with the same step function, so they agree on the
 * width of each character. A Text finds its line starts once, when it is built, and looks lines up
 * from those offsets.
 */
#include "lsp_text.h"

#include <algorithm>

#include "utf8_text.h"

namespace qvsim::lsp {

namespace {

// Units and bytes of one character at text[i].
void step(std::string_view text, size_t i, size_t& bytes, size_t& units) {
  const size_t n = utf8_sequence_at(text, i);
  // Malformed input still advances one byte, so the loops that call this end.
  bytes = n == 0 ? 1 : n;
  units = n == 4 ? 2 : 1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

Text::Text(std::string text) : text_(std::move(text)) {
  starts_.push_back(0);
  for (size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == '\n') starts_.push_back(i + 1);
}

std::string_view Text::line(size_t n) const {
  if (n >= starts_.size()) return {};
  const size_t begin = starts_[n];
  size_t end = n + 1 < starts_.size() ? starts_[n + 1] - 1 : text_.size();
  if (end > begin && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(begin, end - begin);
}

size_t utf16_length(std::string_view bytes) {
  size_t units = 0;
  for (size_t i = 0; i < bytes.size();) {
    size_t b = 0, u = 0;
    step(bytes, i, b, u);
    i += b, units += u;
  }
  return units;
}

size_t bytes_for_units(std::string_view text, size_t units) {
  size_t i = 0, seen = 0;
  while (i < text.size()) {
    size_t b = 0, u = 0;
    step(text, i, b, u);
    // A column inside a surrogate pair falls back to the start of its character: one unit into a
    // 4-byte character gives byte 0.
    if (seen + u > units) break;
    i += b, seen += u;
  }
  return i;
}

size_t Text::byte_at(size_t n, size_t column) const { return bytes_for_units(line(n), column); }

size_t Text::column_at(size_t n, size_t byte) const {
  const std::string_view l = line(n);
  return utf16_length(l.substr(0, std::min(byte, l.size())));
}

std::vector<Word> words_of(std::string_view line, size_t* comment_at) {
  std::vector<Word> out;
  if (comment_at) *comment_at = std::string_view::npos;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    if (i >= line.size()) break;
    if (line[i] == '#') {
      if (comment_at) *comment_at = i;
      break;
    }
    const size_t begin = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    out.push_back({std::string(line.substr(begin, i - begin)), begin, i});
  }
  return out;
}

}  // namespace qvsim::lsp
