// A document's text as the editor holds it: its lines, the protocol's
// columns (UTF-16 code units) against the bytes of UTF-8 text, and the
// words of a line as the scenario reader splits them, with where they lie.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim::lsp {

class Text {
 public:
  Text() : Text(std::string()) {}
  explicit Text(std::string text);
  const std::string& whole() const { return text_; }
  size_t line_count() const { return starts_.size(); }
  // Line n without its line break (LF, or CR LF as the reader takes it).
  std::string_view line(size_t n) const;
  // The byte in line n at a UTF-16 column; a column past the line's end is
  // its end, as the protocol says.
  size_t byte_at(size_t n, size_t column) const;
  // The UTF-16 column of a byte of line n.
  size_t column_at(size_t n, size_t byte) const;

 private:
  std::string text_;
  std::vector<size_t> starts_;  // where each line begins
};

// UTF-16 code units in UTF-8 bytes (a byte that is not well-formed UTF-8
// counts as one unit, as the editor shows it as U+FFFD).
size_t utf16_length(std::string_view bytes);
// The bytes of text that hold its first units UTF-16 code units.
size_t bytes_for_units(std::string_view text, size_t units);

// A word of a line and the bytes it spans.
struct Word {
  std::string text;
  size_t begin = 0, end = 0;
};
// The words of a line, split at white space; a # that starts a word ends
// them (a comment), and comment_at, if given, is where it begins (npos: none).
std::vector<Word> words_of(std::string_view line, size_t* comment_at = nullptr);

}  // namespace qvsim::lsp
