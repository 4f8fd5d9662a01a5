// The requirement tag of a scenario line: "# verifies: SR-12, SR-14", a
// comment to the reader, which names the requirements a check verifies (on
// the check's line) or every check of its file (on a line of its own).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

// A requirement id: a letter, then letters, digits, '-', '_' and '.'.
bool is_requirement_id(std::string_view id);

struct RequirementTag {
  bool present = false;   // the line's comment is a tag
  bool own_line = false;  // the comment is the line's first word: the tag names the whole file
  size_t at = 0;          // where its '#' is in the line
  size_t ids_at = 0;      // where its ids start (after "verifies:")
  std::vector<std::string> ids;  // in the order written, each once
  std::string error;             // why the tag cannot be read, or empty
};

// The tag of a line, if its comment is one: '#' starting a word, optional
// spaces, then "verifies:" and ids separated by commas and/or spaces.
RequirementTag read_requirement_tag(std::string_view line);

// The word a line says it with, for messages and editors.
inline constexpr std::string_view kVerifiesWord = "verifies:";

}  // namespace qvsim
