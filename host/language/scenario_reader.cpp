// The line reader of scenario files: a file's text into lines of words,
// $NAME replaced; the words of a command read as names, values, durations
// and conditions; and the mistakes told, up to their bound.
#include <cctype>
#include <filesystem>
#include <sstream>

#include "requirement_tag.h"
#include "scenario_reader.h"
#include "whole_file.h"

namespace qvsim::reading {

std::string beside(const std::string& file, const std::string& named) {
  const std::filesystem::path p(named);
  // On Windows a path such as /data/a.txt has a root but no drive, so is_absolute is false for it;
  // the test of the first character keeps it as written. Otherwise b.txt named in runs/a.txt
  // becomes runs/b.txt.
  if (p.is_absolute() || named[0] == '/' || named[0] == '\\') return named;
  return (std::filesystem::path(file).parent_path() / p).string();
}

bool read_text(const std::string& path, std::string& text, std::string& why) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    why = "cannot read the file";
    return false;
  }
  // A directory exists too, so it gets past the check above and is refused here with its own
  // reason.
  if (!std::filesystem::is_regular_file(status)) {
    why = "not a regular file";
    return false;
  }
  auto whole = read_whole_file(path);
  if (!whole) {
    why = "cannot read the file";
    return false;
  }
  text = std::move(*whole);
  return true;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// Left in place, the mark would stick to the first word of the file, which would then match no
// command or column name.
std::string without_bom(const std::string& text) {
  return text.rfind(kByteOrderMark, 0) == 0 ? text.substr(3) : text;
}

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    // Only a # that starts a word ends the line: a#b stays one word.
    if (w[0] == '#') break;
    out.push_back(w);
  }
  return out;
}

// One pass from left to right: a value put in is not searched for $ again, and word changes only
// on success. The name runs as far as letters, digits and _ go, so with N=5, x${N}y gives x5y
// while x$Ny asks for a parameter Ny.
bool substitute(std::string& word, const Params& params, std::string& error) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '$') {
      out += word[i];
      continue;
    }
    const bool braced = i + 1 < word.size() && word[i + 1] == '{';
    size_t j = i + (braced ? 2 : 1);
    const size_t start = j;
    while (j < word.size() && (std::isalnum(static_cast<unsigned char>(word[j])) || word[j] == '_')) ++j;
    const std::string name = word.substr(start, j - start);
    if (name.empty() || (braced && (j >= word.size() || word[j] != '}'))) {
      error = "'$' must start a parameter ($NAME or ${NAME})";
      return false;
    }
    const auto it = params.find(name);
    if (it == params.end()) {
      error = "parameter $" + name + " is not given (include FILE " + name + "=VALUE)";
      return false;
    }
    out += it->second;
    // The loop's ++i then lands just past the closing brace, or on the first character after an
    // unbraced name.
    i = braced ? j : j - 1;
  }
  word = out;
  return true;
}

// A refusal leaves n at 0, so a caller must check the result before computing n - 1, which would
// wrap around.
bool parse_count(const std::string& s, uint64_t& n) {
  const auto v = parse_digits(s, 1, 1'000'000);
  n = v.value_or(0);
  return v.has_value();
}

bool FileReader::read_lines(const std::string& path, const std::string& text, const Params& params,
                            const std::string& origin, std::vector<Line>& lines, std::vector<std::string>& file_tags) {
  std::istringstream in(without_bom(text));
  std::string raw;
  int number = 0;
  bool ok = true;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line l{path, number, origin, {}, false, {}};
    if (raw.find('\0') != std::string::npos) {
      fail(l, "the line holds a NUL byte");
      ok = false;
      continue;
    }
    l.words = split_words(raw);
    // The tag is read from raw because split_words has already dropped the comment, and before the
    // test for no words because a tag may stand on a line of its own.
    if (raw.find('#') != std::string::npos && !read_tag(raw, l, file_tags)) ok = false;
    if (l.words.empty()) continue;
    std::string error;
    for (std::string& w : l.words)
      if (w.find('$') != std::string::npos && !substitute(w, params, error)) {
        fail(l, error);
        ok = false;
        break;
      }
    // Only lines with at least one word get here, which parse_block relies on when it looks at the
    // first word.
    if (error.empty()) lines.push_back(std::move(l));
  }
  return ok;
}

void FileReader::note(const std::string& message) {
  // Both tests matter: an expansion limit also sets stop_, and mistakes told after that are still
  // kept while there is room.
  if (stop_ && noted_ >= ExpansionLimits::kMistakes) return;
  if (++noted_ > ExpansionLimits::kMistakes) {
    // The 1001st message is replaced by this closing one, which keeps only its place, the text
    // before the first ": ".
    errors_.push_back(message.substr(0, message.find(": ")) + ": more than " +
                      std::to_string(ExpansionLimits::kMistakes) + " mistakes; the reading stops here");
    stop_ = true;
    return;
  }
  errors_.push_back(message);
}

const Variable* FileReader::variable(const Line& l, const std::string& name) {
  if (const Variable* v = map_.find(name)) return v;
  fail(l, unknown_name(map_, name));
  return nullptr;
}

std::optional<Value> FileReader::value(const Line& l, const std::string& text, const Variable& v) {
  std::string error;
  auto parsed = parse_value(text, v.type, error);
  if (!parsed) fail(l, error + " for " + v.name);
  return parsed;
}

std::optional<int64_t> FileReader::duration(const Line& l, const std::string& text) {
  const auto ns = parse_duration_ns(text);
  if (!ns) {
    fail(l, quoted(text) + " is not a duration (write 8s, 100ms, 1m30s or T#2.5s)");
    return std::nullopt;
  }
  if (*ns == 0) {
    fail(l, "a duration of 0 runs nothing; write at least one cycle");
    return std::nullopt;
  }
  return ns;
}

std::optional<Condition> FileReader::condition(const Line& l, size_t first, size_t last) {
  std::string error;
  auto c = parse_condition(l.words, first, last, map_, error);
  if (!c) fail(l, error);
  return c;
}

std::string FileReader::named_file(const Line& l, const std::string& named) {
  std::string path = beside(l.file, named);
  // Listed before anything opens it, so a file that cannot be read is in the list too, and one
  // named twice is there twice.
  s_.files.push_back(path);
  return path;
}

}  // namespace qvsim::reading
