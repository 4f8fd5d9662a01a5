/*
 * Explains the word under the cursor. hover() tries the meanings in a fixed order: a command in
 * first place, then a variable named by the whole word, then one named by the part around the
 * cursor, and last a value or duration, which about_word() reads through context_of(). Text inside
 * a comment goes to hover_tag() instead. Without a variable map only the command word is
 * explained, and where nothing applies the result is null.
 */
#include "lsp_hover.h"

#include <cctype>

#include "lsp_context.h"
#include "lsp_names.h"
#include "lsp_requirements.h"
#include "values.h"

namespace qvsim::lsp {

namespace {

using nlohmann::json;

// The dot counts, so a dotted name is taken whole.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// What a word in a value's or a duration's place says.
std::string about_word(const Workspace& w, const Document& d, size_t n, const std::vector<Word>& words, size_t k) {
  // Dereferenced unchecked: hover() calls this only with a map loaded.
  const VariableMap& map = *w.map();
  const Context c = context_of(map, words, k);
  const std::string& text = words[k].text;
  if (c.slot == Slot::Value && c.var) {
    std::string error;
    const auto value = parse_value(text, c.var->type, error);
    if (!value) return "not a value of " + c.var->name + ": " + error;
    std::string out = "**" + text + "**: a " + type_name(c.var->type) + " value of " + c.var->name;
    if (const auto* bits = status_bits_of(map, *c.var)) out += "\n\n" + decode_status(*bits, value->raw);
    return out;
  }
  const int64_t period = period_at(w, d, n);
  // A bare number before a third word is a count of cycles, so it is handled before the duration
  // parse: 10 at a period of 50 ms gives 500 ms.
  if (c.command == "run" && k == 1 && words.size() == 3) {
    const auto cycles = parse_digits(text, 1, 1'000'000'000'000'000ull);
    if (cycles) return "**" + text + " cycles** at " + format_duration(period) + ": " + format_seconds(static_cast<int64_t>(*cycles) * period);
  }
  // A Value place gets this far only when its variable is unknown; the word may still read as a
  // duration. For the period command the duration is measured against itself, being the new
  // period.
  if (c.slot == Slot::Duration || c.slot == Slot::Value)
    if (const auto ns = parse_duration_ns(text); ns && *ns > 0)
      return describe_duration(*ns, c.command == "period" ? *ns : period);
  return "";
}

}  // namespace

// Grows left and right from byte, which is first held to the line's length. In A==B, byte 3 gives
// B and byte 1, just after A, gives A. With no name character on either side the word is empty.
Word name_at(std::string_view line, size_t byte) {
  size_t begin = std::min(byte, line.size()), end = begin;
  while (begin > 0 && name_char(line[begin - 1])) --begin;
  while (end < line.size() && name_char(line[end])) ++end;
  return Word{std::string(line.substr(begin, end - begin)), begin, end};
}

json hover(const Workspace& w, const Document& d, size_t n, size_t byte) {
  size_t comment = 0;
  const std::string_view line = d.text.line(n);
  const auto words = words_of(line, &comment);
  if (comment <= byte) return hover_tag(w, d, n, byte);  // a requirement in a tag, or nothing
  size_t k = 0;
  while (k < words.size() && words[k].end <= byte) ++k;
  // A word's end is exclusive here, unlike in completion: a cursor just behind a word, or in a
  // gap, is on no word.
  if (k == words.size() || words[k].begin > byte) return nullptr;
  // shown is the part the editor highlights; it shrinks to name when only a part of the word is a
  // variable.
  Word shown = words[k];
  std::string text;
  const VariableMap* map = w.map();
  const Word name = name_at(line, byte);
  // The first word is taken as a command even if a variable has the same name.
  if (k == 0) text = command_help(shown.text);
  else if (map && map->find(shown.text)) text = w.description(*map->find(shown.text));
  else if (map && map->find(name.text)) text = w.description(*map->find(name.text)), shown = name;  // A==B
  else if (map) text = about_word(w, d, n, words, k);
  if (text.empty()) return nullptr;
  const json range{{"start", {{"line", n}, {"character", d.text.column_at(n, shown.begin)}}},
                   {"end", {{"line", n}, {"character", d.text.column_at(n, shown.end)}}}};
  return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range}};
}

}  // namespace qvsim::lsp
