// The expansion of a scenario file's lines: repeat blocks copied and
// included files read in their place, within their limits.
#include <string>
#include <vector>

#include "path_text.h"
#include "scenario_reader.h"

namespace qvsim::reading {

bool FileReader::read_file(const std::string& path, const Params& params, const std::string& origin, int depth,
                           std::vector<Command>& out) {
  if (texts_) {
    const auto given = texts_->find(normal_path_text(path));
    if (given != texts_->end()) return read_source(path, given->second, params, origin, depth, out);
  }
  std::string text, why;
  if (!read_text(path, text, why)) {
    note(path + ": " + why + origin);
    return false;
  }
  return read_source(path, text, params, origin, depth, out);
}

bool FileReader::read_source(const std::string& path, const std::string& text, const Params& params,
                             const std::string& origin, int depth, std::vector<Command>& out) {
  std::vector<Line> lines;
  std::vector<std::string> file_tags;
  const bool ok = read_lines(path, text, params, origin, lines, file_tags);
  // The file's own tags hold for its checks and for those of the files it includes.
  const size_t inherited = file_tags_.size();
  file_tags_.insert(file_tags_.end(), file_tags.begin(), file_tags.end());
  size_t i = 0;
  const bool parsed = parse_block(lines, i, depth, 0, out, false);
  file_tags_.resize(inherited);
  return parsed && ok;
}

bool FileReader::parse_block(const std::vector<Line>& lines, size_t& i, int depth, int nested,
                             std::vector<Command>& out, bool in_repeat, bool* ended) {
  bool ok = true;
  while (i < lines.size() && !stop_) {
    const Line& l = lines[i++];
    const auto& w = l.words;
    if (l.tagged && (w[0] == "end" || w[0] == "repeat" || w[0] == "include")) {
      fail(l, kTagPlaces);
      ok = false;
    }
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
      if (!repeat(l, lines, i, depth, nested, out)) ok = false;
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

// A repeat that cannot go on stops the reading (stop_) or has read every
// line left (no "end"), so the block around it ends too.
bool FileReader::repeat(const Line& l, const std::vector<Line>& lines, size_t& i, int depth, int nested,
                        std::vector<Command>& out) {
  const auto& w = l.words;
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
  if (!count_ok || !body_ok) return false;
  // The body's commands are counted once already; its copies before
  // they are made.
  if (!limits_.take(body.size() * (n - 1))) {
    fail(l, "repeat " + w[1] + " " + ExpansionLimits::expanded_limit());
    stop_ = true;
    return false;
  }
  for (uint64_t k = 0; k < n; ++k) out.insert(out.end(), body.begin(), body.end());
  return true;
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
  const std::string path = named_file(l, w[1]);
  return read_file(path, params, ", included from " + l.where() + l.origin, depth + 1, out);
}

}  // namespace qvsim::reading
