// The reader of scenario files: lines into words, $NAME replaced, repeat
// blocks and included files expanded within their limits.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "force_points.h"
#include "scenario_reader.h"
#include "whole_file.h"

namespace qvsim::reading {

std::string beside(const std::string& file, const std::string& named) {
  const std::filesystem::path p(named);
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
std::string without_bom(const std::string& text) {
  return text.rfind(kByteOrderMark, 0) == 0 ? text.substr(3) : text;
}

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w[0] == '#') break;
    out.push_back(w);
  }
  return out;
}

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
    i = braced ? j : j - 1;
  }
  word = out;
  return true;
}

bool FileReader::read_file(const std::string& path, const Params& params, const std::string& origin, int depth,
               std::vector<Command>& out) {
  std::string text, why;
  if (!read_text(path, text, why)) {
    note(path + ": " + why + origin);
    return false;
  }
  return read_source(path, text, params, origin, depth, out);
}

bool FileReader::read_source(const std::string& path, const std::string& text, const Params& params, const std::string& origin,
                 int depth, std::vector<Command>& out) {
  std::vector<Line> lines;
  std::istringstream in(without_bom(text));
  std::string raw;
  int number = 0;
  bool ok = true;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line l{path, number, origin, {}};
    if (raw.find('\0') != std::string::npos) {
      fail(l, "the line holds a NUL byte");
      ok = false;
      continue;
    }
    l.words = split_words(raw);
    if (l.words.empty()) continue;
    std::string error;
    for (std::string& w : l.words)
      if (w.find('$') != std::string::npos && !substitute(w, params, error)) {
        fail(l, error);
        ok = false;
        break;
      }
    if (error.empty()) lines.push_back(std::move(l));
  }
  size_t i = 0;
  return parse_block(lines, i, depth, 0, out, false) && ok;
}

bool FileReader::parse_block(const std::vector<Line>& lines, size_t& i, int depth, int nested, std::vector<Command>& out,
                 bool in_repeat, bool* ended) {
  bool ok = true;
  while (i < lines.size() && !stop_) {
    const Line& l = lines[i++];
    const auto& w = l.words;
    if (w[0] == "end") {
      if (w.size() != 1) fail(l, "write: end");
      if (in_repeat) {
        *ended = true;
        return ok && w.size() == 1;
      }
      fail(l, "'end' without a 'repeat'");
      ok = false;
      continue;
    }
    if (w[0] == "repeat") {
      if (nested >= ExpansionLimits::kRepeatDepth) {
        fail(l, "repeat blocks nest deeper than " + std::to_string(ExpansionLimits::kRepeatDepth) + " here");
        stop_ = true;
        return false;
      }
      uint64_t n = 0;
      const bool count_ok = w.size() == 2 && parse_count(w[1], n);
      if (!count_ok) fail(l, "write: repeat N (N from 1 to 1000000), then the lines to repeat, then end");
      std::vector<Command> body;
      bool ended = false;
      const bool body_ok = parse_block(lines, i, depth, nested + 1, body, true, &ended);
      if (stop_) return false;
      if (!ended) {
        fail(l, "this repeat has no 'end'");
        return false;
      }
      if (!count_ok || !body_ok) {
        ok = false;
        continue;
      }
      // The body's commands are counted once already; its copies before
      // they are made.
      if (!limits_.take(body.size() * (n - 1))) {
        fail(l, "repeat " + w[1] + " " + ExpansionLimits::expanded_limit());
        stop_ = true;
        return false;
      }
      for (uint64_t k = 0; k < n; ++k) out.insert(out.end(), body.begin(), body.end());
      continue;
    }
    if (w[0] == "include") {
      if (!include(l, depth, out)) ok = false;
      continue;
    }
    // The scenario file's own lines outside repeat are not limited; every
    // other line counts, read well or not.
    if ((depth > 0 || nested > 0) && !limits_.take(1)) {
      fail(l, "here the scenario " + ExpansionLimits::expanded_limit());
      stop_ = true;
      return false;
    }
    if (auto c = parse_command(l)) out.push_back(std::move(*c));
    else ok = false;
  }
  return ok && !stop_;
}

bool FileReader::include(const Line& l, int depth, std::vector<Command>& out) {
  const auto& w = l.words;
  if (w.size() < 2) {
    fail(l, "write: include FILE [NAME=VALUE ...]");
    return false;
  }
  if (depth >= ExpansionLimits::kIncludeDepth) {
    fail(l, "includes nest deeper than " + std::to_string(ExpansionLimits::kIncludeDepth) +
                " files (does a file include itself?)");
    stop_ = true;
    return false;
  }
  if (++limits_.includes > ExpansionLimits::kIncludes) {
    fail(l, "the scenario follows more than " + std::to_string(ExpansionLimits::kIncludes) +
                " include lines in all (does a file include itself?)");
    stop_ = true;
    return false;
  }
  Params params;
  for (size_t k = 2; k < w.size(); ++k) {
    const size_t eq = w[k].find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == w[k].size()) {
      fail(l, quoted(w[k]) + " is not a parameter (write NAME=VALUE)");
      return false;
    }
    params[w[k].substr(0, eq)] = w[k].substr(eq + 1);
  }
  const std::string path = beside(l.file, w[1]);
  s_.files.push_back(path);
  return read_file(path, params, ", included from " + l.where() + l.origin, depth + 1, out);
}

}  // namespace qvsim::reading
