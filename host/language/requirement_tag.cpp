// Reading a line's requirement tag.
#include "requirement_tag.h"

#include <algorithm>
#include <cctype>

namespace qvsim {

namespace {

// The cast matters: std::isspace takes an unsigned char value or EOF, and a plain char holding a
// byte above 127 may be negative.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Where the line's comment starts: a '#' at the start of a word, as the
// scenario reader ends a line there.
size_t comment_start(std::string_view line) {
  // In "SR#1 #x" the first '#' is inside a word and is passed over; the one at index 5 follows a
  // space and is returned.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || is_space(line[i - 1]))) return i;
  return std::string_view::npos;
}

std::string shown(std::string_view id) {
  return "'" + std::string(id.substr(0, 64)) + (id.size() > 64 ? "...'" : "'");
}

// The ids after "verifies:", into tag.ids, or the first mistake into tag.error.
void read_ids(std::string_view text, RequirementTag& tag) {
  size_t items = 0;
  // The bound is <= so that the piece after a trailing comma is visited too: "SR-1," gives "SR-1"
  // and then an empty last piece, which is refused below.
  for (size_t from = 0; from <= text.size();) {
    const size_t comma = std::min(text.find(',', from), text.size());
    const std::string_view item = text.substr(from, comma - from);
    size_t words = 0;
    for (size_t i = 0; i < item.size();) {
      while (i < item.size() && is_space(item[i])) ++i;
      size_t j = i;
      while (j < item.size() && !is_space(item[j])) ++j;
      if (j == i) break;
      const std::string_view id = item.substr(i, j - i);
      if (!is_requirement_id(id)) {
        tag.error = shown(id) + " is not a requirement id (a letter, then letters, digits, '-', '_' or '.')";
        return;
      }
      // A repeated id is dropped without an error, and the first mention keeps its place.
      if (std::find(tag.ids.begin(), tag.ids.end(), id) == tag.ids.end()) tag.ids.emplace_back(id);
      ++words;
      i = j;
    }
    const bool last = comma == text.size();
    // An empty piece is a mistake unless it is the whole text; that case falls through to the
    // message after the loop, which shows how to write a tag.
    if (words == 0 && (!last || items > 0)) {
      tag.error = "an empty requirement id between commas in '# verifies:'";
      return;
    }
    ++items;
    from = comma + 1;
  }
  if (tag.ids.empty()) tag.error = "'# verifies:' names no requirement (write # verifies: SR-12, SR-14)";
}

}  // namespace

bool is_requirement_id(std::string_view id) {
  if (id.empty() || !is_letter(id[0])) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

RequirementTag read_requirement_tag(std::string_view line) {
  RequirementTag tag;
  const size_t hash = comment_start(line);
  if (hash == std::string_view::npos) return tag;
  // With "# verifies: SR-12", hash is 0, word becomes 2 and ids_at 2 + 9 = 11.
  size_t word = hash + 1;
  while (word < line.size() && (line[word] == ' ' || line[word] == '\t')) ++word;
  if (line.substr(word, kVerifiesWord.size()) != kVerifiesWord) return tag;
  // Set before the ids are read, so a tag with a mistake still counts as present and carries its
  // error.
  tag.present = true;
  tag.at = hash;
  tag.ids_at = word + kVerifiesWord.size();
  tag.own_line = std::all_of(line.begin(), line.begin() + static_cast<long>(hash), is_space);
  std::string_view ids = line.substr(tag.ids_at);
  if (!ids.empty() && ids.back() == '\r') ids.remove_suffix(1);
  read_ids(ids, tag);
  return tag;
}

}  // namespace qvsim
