#include "lsp_diagnostics.h"

#include <algorithm>
#include <cctype>

#include "lsp_uri.h"
#include "scenario.h"
#include "whole_file.h"

namespace qvsim::lsp {

namespace {

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Whether word stands in text as a whole word (not inside a longer name);
// a word without a letter or digit ("=", "==") is not looked for.
bool mentions(const std::string& text, const std::string& word) {
  if (std::none_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return false;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !name_char(text[at - 1]);
    const bool after = at + word.size() >= text.size() || !name_char(text[at + word.size()]);
    if (before && after) return true;
  }
  return false;
}

// "run 50ms is not a whole number of cycles ...": the duration after the
// word the message starts with (the last such word: a condition has its
// own "and").
std::optional<size_t> whole_cycles_word(const std::vector<Word>& words, const std::string& message) {
  if (message.find(" is not a whole number of cycles") == std::string::npos) return std::nullopt;
  const std::string what = message.substr(0, message.find(' '));
  for (size_t k = words.size(); k-- > 0;)
    if (words[k].text == what && k + 1 < words.size()) return k + 1;
  return std::nullopt;
}

// The texts of the files a parse reads lines of, cached for one diagnosis.
class Lines {
 public:
  explicit Lines(const Workspace& w) : w_(w) {}
  std::string_view line(const std::string& path, size_t n) {
    if (const Document* d = w_.at_path(path)) return d->text.line(n);
    auto it = disk_.find(path);
    if (it == disk_.end()) it = disk_.emplace(path, Text(read_whole_file(path).value_or(""))).first;
    return it->second.line(n);
  }

 private:
  const Workspace& w_;
  std::map<std::string, Text> disk_;
};

Diagnostic at(Lines& lines, const std::string& path, size_t line, std::string message) {
  Diagnostic d;
  d.line = line;
  const std::string_view text = lines.line(path, line);
  const auto [begin, end] = range_of(text, message);
  d.begin = utf16_length(text.substr(0, begin));
  d.end = d.begin + utf16_length(text.substr(begin, end - begin));
  d.message = std::move(message);
  return d;
}

// The document's include line that an included mistake came through.
std::optional<Place> include_line(const std::string& rest) {
  const std::string from = ", included from ";
  const size_t at = rest.rfind(from);
  if (at == std::string::npos) return std::nullopt;
  const std::string where = rest.substr(at + from.size());
  const size_t colon = where.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  Place p = place_of(where.substr(0, colon) + ":" + where.substr(colon + 1) + ": ");
  if (p.line == 0) return std::nullopt;
  return p;
}

}  // namespace

Place place_of(const std::string& error) {
  const size_t end = error.find(": ");
  const std::string head = error.substr(0, end);
  Place p{head, 0, end == std::string::npos ? "" : error.substr(end + 2)};
  const size_t colon = head.rfind(':');
  if (colon == std::string::npos || colon + 1 == head.size() || head.size() - colon > 10) return p;
  size_t line = 0;
  for (size_t i = colon + 1; i < head.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(head[i]))) return p;
    line = line * 10 + static_cast<size_t>(head[i] - '0');
  }
  p.file = head.substr(0, colon);
  p.line = line;
  return p;
}

std::pair<size_t, size_t> range_of(std::string_view line, const std::string& message) {
  const auto words = words_of(line);
  if (words.empty()) return {0, line.size()};
  auto word = [&](size_t k) { return std::pair{words[k].begin, words[k].end}; };
  if (message.rfind("unknown command", 0) == 0) return word(0);
  if (const auto k = whole_cycles_word(words, message)) return word(*k);
  for (size_t k = 1; k < words.size(); ++k)
    if (message.find("'" + words[k].text.substr(0, 64)) != std::string::npos) return word(k);
  for (size_t k = 1; k < words.size(); ++k)
    if (mentions(message, words[k].text)) return word(k);
  return {words.front().begin, words.back().end};
}

Diagnostics diagnose(const Workspace& w, const Document& d, std::set<std::string>* read) {
  Diagnostics out;
  out[d.path];  // the document's own list, empty when it reads well
  if (!w.map()) {
    out[d.path].push_back(Diagnostic{0, 0, utf16_length(d.text.line(0)), "qvsim: " + w.map_error(), "", 0});
    return out;
  }
  std::vector<std::string> errors;
  const ParseOptions options{w.start_period(), 0, nullptr};
  std::vector<std::string> files;
  parse_scenario_texts(d.path, w.texts(), *w.map(), options, errors, &files);
  if (read)
    for (const std::string& f : files) read->insert(normal_path(f));
  Lines lines(w);
  for (const std::string& e : errors) {
    const Place p = place_of(e);
    const std::string file = normal_path(p.file);
    if (p.line > 0) out[file].push_back(at(lines, file, p.line - 1, p.rest));
    if (file == d.path && p.line > 0) continue;
    // In an included file (or a file that cannot be read): on the include line too.
    const auto inc = include_line(p.rest);
    const size_t line = inc && normal_path(inc->file) == d.path ? inc->line - 1 : 0;
    Diagnostic on_include = at(lines, d.path, line, e);
    if (p.line > 0) on_include.related_path = file, on_include.related_line = p.line - 1;
    out[d.path].push_back(std::move(on_include));
  }
  return out;
}

}  // namespace qvsim::lsp
