/*
 * Turns a scenario file, with its includes, repeats and input tables, into one flat list of
 * commands, or into a list of mistakes. FileReader splits the text into words, fills in parameters
 * and parses line by line, calling itself for nested blocks and files while shared limits bound
 * the expansion. check() then walks the finished list in order and tests what depends on earlier
 * commands, such as the period, the forces and the total time. Both steps go on after ordinary
 * mistakes so that one attempt reports many. Any message means that no scenario is returned.
 */
#include "scenario.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <filesystem>

#include "force_points.h"
#include "scenario_limits.h"
#include "whole_file.h"

namespace qvsim {

namespace {


using Params = std::map<std::string, std::string>;

// A path named in a file, taken from that file's folder unless it is absolute.
std::string beside(const std::string& file, const std::string& named) {
  const std::filesystem::path p(named);
  // The leading slash or backslash is tested as well, because on Windows a path without a drive
  // does not count as absolute.
  if (p.is_absolute() || named[0] == '/' || named[0] == '\\') return named;
  return (std::filesystem::path(file).parent_path() / p).string();
}

// Reads a whole file; false with a reason when it is not a readable file.
bool read_text(const std::string& path, std::string& text, std::string& why) {
  // With an error code the call reports a failure through ec and does not throw.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    why = "cannot read the file";
    return false;
  }
  // Refuses folders, and also pipes and devices, where a read might wait or not come to an end.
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

// A UTF-8 byte-order mark, as some editors and spreadsheets start a file
// with: it is no part of the first line.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
std::string without_bom(const std::string& text) {
  // rfind from position 0 tests just the start of the text. The mark is 3 bytes long.
  return text.rfind(kByteOrderMark, 0) == 0 ? text.substr(3) : text;
}

// Splits a line into words, dropping a comment: a # that starts a word.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    // The # must start the word: "a#b" is kept whole, while "a #b" leaves just "a".
    if (w[0] == '#') break;
    out.push_back(w);
  }
  return out;
}

// Replaces $NAME and ${NAME} by the include's parameters.
bool substitute(std::string& word, const Params& params, std::string& error) {
  // The result is built apart, so the word stays unchanged on an error. Inserted values are not
  // searched for further parameters.
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '$') {
      out += word[i];
      continue;
    }
    // Braces let a name end before a letter: ${N}ms takes N, while $Nms looks for a parameter Nms.
    const bool braced = i + 1 < word.size() && word[i + 1] == '{';
    size_t j = i + (braced ? 2 : 1);
    const size_t start = j;
    while (j < word.size() && (std::isalnum(static_cast<unsigned char>(word[j])) || word[j] == '_')) ++j;
    const std::string name = word.substr(start, j - start);
    // Refuses a lone $, an empty name and a brace that is not closed right after the name.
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
    // The loop's own ++i follows. With braces i is left on the closing brace, otherwise on the
    // last character of the name, so nothing is skipped or read twice.
    i = braced ? j : j - 1;
  }
  word = out;
  return true;
}

// One line that holds words, with its parameters filled in. origin is the ", included from ..."
// text that ends its messages, and is empty in the scenario file itself.
struct Line {
  std::string file;
  int line;
  std::string origin;
  std::vector<std::string> words;
  std::string where() const { return file + ":" + std::to_string(line); }
};

// One reader handles a whole scenario: limits_, noted_ and stop_ are shared by the files and
// blocks it goes through, so the bounds apply to the total. It adds to the caller's errors and to
// the scenario's list of files, and both must outlive it.
class FileReader {
 public:
  FileReader(const VariableMap& map, std::vector<std::string>& errors, Scenario& s) : map_(map), errors_(errors), s_(s) {}

  void fail(const Line& at, const std::string& message) { note(at.where() + ": " + message + at.origin); }

  // Every mistake up to a bound: a file included many times, each time
  // with the same mistakes, stops the reading rather than fill memory.
  void note(const std::string& message) {
    // Once the closing message below is out, further mistakes are dropped silently. After a stop
    // for another limit, messages are still taken up to the bound.
    if (stop_ && noted_ >= ExpansionLimits::kMistakes) return;
    if (++noted_ > ExpansionLimits::kMistakes) {
      // Keeps just the place of the mistake: from "a.txt:7: unknown command" it takes "a.txt:7".
      errors_.push_back(message.substr(0, message.find(": ")) + ": more than " +
                        std::to_string(ExpansionLimits::kMistakes) + " mistakes; the reading stops here");
      stop_ = true;
      return;
    }
    errors_.push_back(message);
  }

  // Reads a file's commands into out, expanding repeat and include.
  bool read_file(const std::string& path, const Params& params, const std::string& origin, int depth,
                 std::vector<Command>& out) {
    std::string text, why;
    if (!read_text(path, text, why)) {
      note(path + ": " + why + origin);
      return false;
    }
    return read_source(path, text, params, origin, depth, out);
  }

  // The commands of a file's text, path naming it in messages.
  bool read_source(const std::string& path, const std::string& text, const Params& params, const std::string& origin,
                   int depth, std::vector<Command>& out) {
    std::vector<Line> lines;
    std::istringstream in(without_bom(text));
    std::string raw;
    int number = 0;
    bool ok = true;
    while (std::getline(in, raw)) {
      ++number;
      // Files with Windows line endings leave a carriage return at the end of each line.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      Line l{path, number, origin, {}};
      if (raw.find('\0') != std::string::npos) {
        fail(l, "the line holds a NUL byte");
        ok = false;
        // A bad line is left out and the reading goes on, so later mistakes are found too. ok
        // remembers that the file has failed.
        continue;
      }
      // Splitting comes before the parameters are filled in, so a value cannot add words to a line
      // or start a comment.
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
    // parse_block() stands first so that it runs, and reports its own mistakes, even when a line
    // above was bad.
    return parse_block(lines, i, depth, 0, out, false) && ok;
  }

 private:
  // Parses lines[i..] up to a matching "end" (inside repeat) or the end;
  // nested is the number of repeat blocks around it.
  bool parse_block(const std::vector<Line>& lines, size_t& i, int depth, int nested, std::vector<Command>& out,
                   bool in_repeat, bool* ended = nullptr) {
    bool ok = true;
    while (i < lines.size() && !stop_) {
      // i is shared with the caller: after a nested block returns, the outer one goes on behind
      // the matching end.
      const Line& l = lines[i++];
      const auto& w = l.words;
      if (w[0] == "end") {
        if (w.size() != 1) fail(l, "write: end");
        // Inside a repeat the caller must pass ended; it tells a block closed by its end from one
        // that ran out of lines.
        if (in_repeat) {
          *ended = true;
          return ok && w.size() == 1;
        }
        fail(l, "'end' without a 'repeat'");
        ok = false;
        continue;
      }
      if (w[0] == "repeat") {
        // Reaching a limit sets stop_, which ends the reading in the enclosing blocks and files as
        // well.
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
        // The body is parsed even when the count is wrong. Its mistakes are reported, and its end
        // is used up and not taken for a stray one.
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
        // Copies are plain commands in a row, so later steps need to know nothing of repeat.
        for (uint64_t k = 0; k < n; ++k) out.insert(out.end(), body.begin(), body.end());
        continue;
      }
      if (w[0] == "include") {
        // A failed include marks the block as bad, but the lines after it are still read.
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
      // A line that does not parse has already been reported by parse_command().
      if (auto c = parse_command(l)) out.push_back(std::move(*c));
      else ok = false;
    }
    // A stop counts as a failure even if no line of this block was wrong.
    return ok && !stop_;
  }

  // Takes 1 to 1,000,000. n is set to 0 when the text is refused.
  static bool parse_count(const std::string& s, uint64_t& n) {
    const auto v = parse_digits(s, 1, 1'000'000);
    n = v.value_or(0);
    return v.has_value();
  }

  bool include(const Line& l, int depth, std::vector<Command>& out) {
    const auto& w = l.words;
    if (w.size() < 2) {
      fail(l, "write: include FILE [NAME=VALUE ...]");
      return false;
    }
    // Catches a file that includes itself, directly or through others, which would otherwise go on
    // without end.
    if (depth >= ExpansionLimits::kIncludeDepth) {
      fail(l, "includes nest deeper than " + std::to_string(ExpansionLimits::kIncludeDepth) +
                  " files (does a file include itself?)");
      stop_ = true;
      return false;
    }
    // The depth limit alone would not bound files that each include several others, so the include
    // lines are counted in total. An include inside a repeat counts once, since its body is parsed
    // once.
    if (++limits_.includes > ExpansionLimits::kIncludes) {
      fail(l, "the scenario follows more than " + std::to_string(ExpansionLimits::kIncludes) +
                  " include lines in all (does a file include itself?)");
      stop_ = true;
      return false;
    }
    // The included file sees just the parameters on this line, not those of the file around it. To
    // hand one on, write include FILE N=$N; the $N is already filled in here.
    Params params;
    for (size_t k = 2; k < w.size(); ++k) {
      const size_t eq = w[k].find('=');
      // An empty value is refused, so filling in a parameter cannot leave an empty word, and the
      // parser may look at a word's first character.
      if (eq == std::string::npos || eq == 0 || eq + 1 == w[k].size()) {
        fail(l, quoted(w[k]) + " is not a parameter (write NAME=VALUE)");
        return false;
      }
      // The first = divides name and value, so a value may contain more of them. A name given
      // twice keeps its last value.
      params[w[k].substr(0, eq)] = w[k].substr(eq + 1);
    }
    const std::string path = beside(l.file, w[1]);
    // Listed before it is read, so the file appears even when reading it fails, and again for each
    // include line that names it.
    s_.files.push_back(path);
    // Origins build up from the inside out: ", included from b.txt:3, included from a.txt:7".
    return read_file(path, params, ", included from " + l.where() + l.origin, depth + 1, out);
  }

  // Refuses a malformed or zero duration. Whether it is a whole number of cycles is left to
  // check(), since that depends on the period in force at that point.
  std::optional<int64_t> duration(const Line& l, const std::string& text) {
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

  // The variable's type decides how the text is read, so the variable must be looked up first.
  std::optional<Value> value(const Line& l, const std::string& text, const Variable& v) {
    std::string error;
    auto parsed = parse_value(text, v.type, error);
    if (!parsed) fail(l, error + " for " + v.name);
    return parsed;
  }

  // Reports an unknown name itself, so callers just return when they get null.
  const Variable* variable(const Line& l, const std::string& name) {
    if (const Variable* v = map_.find(name)) return v;
    fail(l, unknown_name(map_, name));
    return nullptr;
  }

  // The condition takes the words from first up to but not including last: in "wait A > 5 within
  // 2s" these are 1 and 4.
  std::optional<Condition> condition(const Line& l, size_t first, size_t last) {
    std::string error;
    auto c = parse_condition(l.words, first, last, map_, error);
    if (!c) fail(l, error);
    return c;
  }

  // Returns the number of words when the word is missing, which callers test as "not found".
  size_t find_word(const std::vector<std::string>& w, const char* word, size_t from) {
    for (size_t k = from; k < w.size(); ++k)
      if (w[k] == word) return k;
    return w.size();
  }

  std::optional<Command> parse_command(const Line& l) {
    const auto& w = l.words;
    Command c;
    c.file = l.file;
    c.line = l.line;
    c.origin = l.origin;
    // Rebuilt from the words, so the text shows filled-in parameters and single spaces and carries
    // no comment.
    for (size_t k = 0; k < w.size(); ++k) c.text += (k ? " " : "") + w[k];
    const std::string& verb = w[0];
    if (verb == "set" || verb == "force") {
      c.kind = verb == "set" ? Command::Set : Command::Force;
      // The = must stand as a word of its own: "set A=5" is refused.
      if (w.size() != 4 || w[2] != "=") {
        fail(l, "write: " + verb + " NAME = VALUE");
        return std::nullopt;
      }
      c.var = variable(l, w[1]);
      if (!c.var) return std::nullopt;
      const auto v = value(l, w[3], *c.var);
      if (!v) return std::nullopt;
      c.value = *v;
      return c;
    }
    if (verb == "release") {
      if (w.size() != 2) {
        fail(l, "write: release NAME, or release all");
        return std::nullopt;
      }
      // Tested before the name is looked up, so "all" here is always the keyword.
      if (w[1] == "all") {
        c.kind = Command::ReleaseAll;
        return c;
      }
      c.kind = Command::Release;
      c.var = variable(l, w[1]);
      return c.var ? std::optional(c) : std::nullopt;
    }
    if (verb == "run") {
      c.kind = Command::Run;
      // A count of cycles does not depend on the period; a count of at least 1 in c.cycles marks
      // this form for the later steps.
      if (w.size() == 3 && (w[2] == "cycles" || w[2] == "cycle")) {
        if (!parse_cycles(w[1], c.cycles)) {
          fail(l, quoted(w[1]) + " is not a number of cycles (1 to 10^15)");
          return std::nullopt;
        }
        return c;
      }
      if (w.size() != 2) {
        fail(l, "write: run DURATION, or run N cycles");
        return std::nullopt;
      }
      const auto d = duration(l, w[1]);
      if (!d) return std::nullopt;
      c.duration_ns = *d;
      return c;
    }
    // Must come before the general expect, which would take "errors" for the start of a condition.
    if (verb == "expect" && w.size() >= 2 && w[1] == "errors") return expect_errors(l, c);
    if (verb == "expect" || verb == "wait" || verb == "hold") {
      c.kind = verb == "expect" ? Command::Expect : verb == "wait" ? Command::Wait : Command::Hold;
      if (c.kind == Command::Expect) {
        auto cond = condition(l, 1, w.size());
        if (!cond) return std::nullopt;
        c.condition = *cond;
        return c;
      }
      const size_t within = find_word(w, c.kind == Command::Wait ? "within" : "for", 1);
      const size_t between = c.kind == Command::Wait ? find_word(w, "between", 1) : w.size();
      // The keyword that comes first ends the condition. If neither is there, both are w.size()
      // and the line is refused.
      const size_t stop = std::min(within, between);
      if (stop == w.size()) {
        fail(l, c.kind == Command::Wait ? "write: wait CONDITION within DURATION, or wait CONDITION between A and B"
                                        : "write: hold CONDITION for DURATION");
        return std::nullopt;
      }
      auto cond = condition(l, 1, stop);
      if (!cond) return std::nullopt;
      c.condition = *cond;
      if (stop == within) {
        // One word, the duration, must follow the keyword and end the line.
        if (stop + 2 != w.size()) {
          fail(l, std::string("write: ") + verb + " CONDITION " + w[stop] + " DURATION");
          return std::nullopt;
        }
        const auto d = duration(l, w[stop + 1]);
        if (!d) return std::nullopt;
        c.duration_ns = *d;
        return c;
      }
      // Four words must be left: between, A, and, B.
      if (stop + 4 != w.size() || w[stop + 2] != "and") {
        fail(l, "write: wait CONDITION between A and B");
        return std::nullopt;
      }
      // Both are parsed before either is tested, so mistakes in both show at once.
      const auto a = duration(l, w[stop + 1]);
      const auto b = duration(l, w[stop + 3]);
      if (!a || !b) return std::nullopt;
      if (*a > *b) {
        fail(l, "the window " + w[stop + 1] + " to " + w[stop + 3] + " ends before it starts");
        return std::nullopt;
      }
      // Set for this form alone. check() takes a from_ns of 0 or more as a window and names the
      // words in its messages accordingly.
      c.from_ns = *a;
      c.duration_ns = *b;
      return c;
    }
    if (verb == "init") {
      c.kind = Command::Init;
      if (w.size() == 1 || (w.size() == 2 && w[1] == "cold")) c.reason = 0;
      else if (w.size() == 2 && w[1] == "warm") c.reason = 1, c.warm_alias = true;
      else if (w.size() == 3 && w[1] == "reason" && (w[2] == "0" || w[2] == "1")) c.reason = w[2] == "1" ? 1 : 0;
      else {
        fail(l, "write: init, init reason 0 or init reason 1 (init cold and init warm are their other names)");
        return std::nullopt;
      }
      return c;
    }
    if (verb == "snapshot" || verb == "restore") {
      c.kind = verb == "snapshot" ? Command::Snapshot : Command::Restore;
      if (w.size() != 2) {
        fail(l, "write: " + verb + " NAME");
        return std::nullopt;
      }
      c.name = w[1];
      return c;
    }
    if (verb == "clock") {
      c.kind = Command::ClockStart;
      int64_t ticks = 0;
      // Digits alone are let through, because strtoull would accept a sign and turn -1 into a huge
      // number. 19 digits still fit its 64 bits, so the range test below sees the true value.
      const bool ok = w.size() == 4 && w[1] == "start" && w[3] == "ticks" && !w[2].empty() &&
                      std::all_of(w[2].begin(), w[2].end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }) &&
                      w[2].size() <= 19;
      if (ok) {
        errno = 0;
        const unsigned long long v = std::strtoull(w[2].c_str(), nullptr, 10);
        if (errno != 0 || v > static_cast<unsigned long long>(INT64_MAX)) {
          fail(l, "the clock start " + w[2] + " is past the largest TIME (9223372036854775807 ticks)");
          return std::nullopt;
        }
        ticks = static_cast<int64_t>(v);
      } else {
        fail(l, "write: clock start N ticks (the runtime clock at t = 0, 0 to 9223372036854775807)");
        return std::nullopt;
      }
      c.ticks = ticks;
      return c;
    }
    if (verb == "period") {
      c.kind = Command::Period;
      if (w.size() != 2) {
        fail(l, "write: period DURATION");
        return std::nullopt;
      }
      const auto ns = parse_duration_ns(w[1]);
      if (!ns) {
        fail(l, quoted(w[1]) + " is not a duration (write 100ms, 1s)");
        return std::nullopt;
      }
      // The lower limit also keeps 0 out, and check() divides by the period.
      if (*ns < 1'000'000) {
        fail(l, "a cycle period of " + w[1] + " is too short: the period is at least 1ms");
        return std::nullopt;
      }
      c.duration_ns = *ns;
      return c;
    }
    if (verb == "echo") {
      c.kind = Command::Echo;
      // The text held the whole line up to here; an echo keeps just what follows the verb.
      c.text.clear();
      for (size_t i = 1; i < w.size(); ++i) c.text += (i > 1 ? " " : "") + w[i];
      return c;
    }
    if (verb == "ramp") {
      c.kind = Command::Ramp;
      if (w.size() != 8 || w[2] != "from" || w[4] != "to" || w[6] != "over") {
        fail(l, "write: ramp NAME from A to B over DURATION");
        return std::nullopt;
      }
      c.var = variable(l, w[1]);
      if (!c.var) return std::nullopt;
      if (c.var->type == VarType::Bool) {
        fail(l, "a BOOL cannot ramp; set it, or play a table");
        return std::nullopt;
      }
      const auto a = value(l, w[3], *c.var);
      const auto b = value(l, w[5], *c.var);
      const auto d = duration(l, w[7]);
      // The two values and the duration are parsed first, so a line with several mistakes reports
      // them together.
      if (!a || !b || !d) return std::nullopt;
      c.value = *a;
      c.to = *b;
      c.duration_ns = *d;
      return c;
    }
    if (verb == "play") {
      c.kind = Command::Play;
      if (w.size() != 2) {
        fail(l, "write: play FILE.csv");
        return std::nullopt;
      }
      const std::string path = beside(l.file, w[1]);
      s_.files.push_back(path);
      // The table is read now and not when it is played, so its mistakes are reported with the
      // rest. Copies made by a repeat share the one table.
      auto table = read_table(l, path);
      if (!table) return std::nullopt;
      c.table = std::move(table);
      return c;
    }
    // The word is cut to 64 characters, so a file that is no scenario does not produce endless
    // messages.
    fail(l, "unknown command '" + verb.substr(0, 64) +
                "' (set, force, release, run, expect, wait, hold, ramp, play, repeat, include, init, period, clock, "
                "snapshot, restore, echo)");
    return std::nullopt;
  }

  // Takes 1 to 10^15. Times the period this can still overflow, which check() tests.
  static bool parse_cycles(const std::string& s, uint64_t& n) {
    const auto v = parse_digits(s, 1, 1'000'000'000'000'000ull);
    n = v.value_or(0);
    return v.has_value();
  }

  // i is the place of the operator: 2 in "expect errors == 0", and 3 in "expect errors 140 == 1",
  // where an error number comes first.
  std::optional<Command> expect_errors(const Line& l, Command& c) {
    const auto& w = l.words;
    c.kind = Command::ExpectErrors;
    size_t i = 2;
    if (w.size() == 5) {
      uint64_t n = 0;
      if (!parse_count(w[2], n)) {
        fail(l, quoted(w[2]) + " is not an error number");
        return std::nullopt;
      }
      c.error_number = static_cast<uint32_t>(n);
      i = 3;
    }
    static const std::pair<const char*, Op> kOps[] = {{"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt},
                                                     {"<=", Op::Le}, {">", Op::Gt},  {">=", Op::Ge}};
    bool op_ok = false;
    // The length is tested first so that w[i] and w[i + 1] exist; op_ok stays false otherwise and
    // keeps the next test from reading them.
    if (w.size() == i + 2)
      for (auto [text, op] : kOps)
        if (w[i] == text) c.op = op, op_ok = true;
    uint64_t count = 0;
    // A count of 0 is allowed here but not by parse_count(), which starts at 1.
    const bool count_ok = op_ok && (w[i + 1] == "0" || parse_count(w[i + 1], count));
    if (!op_ok || !count_ok) {
      fail(l, "write: expect errors OP COUNT, or expect errors NUMBER OP COUNT (expect errors 140 == 1)");
      return std::nullopt;
    }
    c.count = static_cast<uint32_t>(count);
    return c;
  }

  // time,NAME,NAME... then one row per change; times from the play command on.
  std::shared_ptr<InputTable> read_table(const Line& at, const std::string& path) {
    std::string text, why;
    if (!read_text(path, text, why)) {
      fail(at, path + ": " + why);
      return nullptr;
    }
    auto table = std::make_shared<InputTable>();
    table->path = path;
    std::istringstream in(without_bom(text));
    std::string raw;
    int number = 0;
    bool header = false, ok = true;
    auto cells = [](const std::string& row) {
      std::vector<std::string> out;
      std::string cell;
      std::istringstream r(row);
      while (std::getline(r, cell, ',')) {
        // Blanks around a cell are removed, and a cell of blanks becomes empty, so it keeps its
        // place in the row.
        const size_t a = cell.find_first_not_of(" \t"), b = cell.find_last_not_of(" \t");
        out.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
      }
      // getline gives no empty cell after a final comma; without this "1,2," would count as two
      // fields and not three.
      if (!row.empty() && row.back() == ',') out.push_back("");
      return out;
    };
    // Names the line of the table and also the play command that reads it. It clears ok, so the
    // table is refused at the end while the remaining rows are still looked at.
    auto bad = [&](const std::string& message) {
      note(path + ":" + std::to_string(number) + ": " + message + ", played from " + at.where() + at.origin);
      ok = false;
    };
    while (std::getline(in, raw)) {
      ++number;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      if (raw.find('\0') != std::string::npos) {
        bad("the line holds a NUL byte");
        continue;
      }
      // Empty lines and comment lines are skipped but counted, so the line numbers in messages
      // stay right.
      if (raw.find_first_not_of(" \t") == std::string::npos || raw[raw.find_first_not_of(" \t")] == '#') continue;
      const auto f = cells(raw);
      if (!header) {
        header = true;
        if (f.size() < 2 || (f[0] != "time" && f[0] != "time_s")) {
          bad("the first line names the columns: time,NAME,NAME...");
          return nullptr;
        }
        for (size_t k = 1; k < f.size(); ++k) {
          const Variable* v = map_.find(f[k]);
          if (!v) bad(unknown_name(map_, f[k]));
          else if (v->role != Role::Host) bad(why_not_settable(map_, *v));
          // An unknown name puts a null pointer here, but ok is then false and the function
          // returns before a row uses it.
          table->columns.push_back(v);
        }
        if (!ok) return nullptr;
        continue;
      }
      if (f.size() != table->columns.size() + 1) {
        bad("expected " + std::to_string(table->columns.size() + 1) + " fields, found " + std::to_string(f.size()));
        continue;
      }
      // A time is a duration (1.5s) or plain seconds (1.5).
      auto t = parse_duration_ns(f[0]);
      // A last character that is a digit means there is no unit, so "1.5" is tried again as
      // "1.5s".
      if (!t && !f[0].empty() && std::isdigit(static_cast<unsigned char>(f[0].back()))) t = parse_duration_ns(f[0] + "s");
      if (!t) {
        bad(quoted(f[0]) + " is not a time (seconds, or a duration such as 1.5s)");
        continue;
      }
      // Equal times are allowed; just a step back is refused.
      if (!table->rows.empty() && *t < table->rows.back().time_ns) {
        bad("times must not go backwards");
        continue;
      }
      InputTable::Row row{*t, {}};
      for (size_t k = 0; k < table->columns.size(); ++k) {
        std::string error;
        const auto v = parse_value(f[k + 1], table->columns[k]->type, error);
        if (!v) {
          bad(error + " for " + table->columns[k]->name);
          break;
        }
        row.values.push_back(v->raw);
      }
      // A cell that did not parse ended the loop early and left the row short, so the row is
      // dropped.
      if (row.values.size() == table->columns.size()) table->rows.push_back(std::move(row));
    }
    // Said just when nothing else was wrong, since the rows may be missing because of mistakes
    // already reported.
    if (ok && table->rows.empty()) bad("the table has no rows");
    return ok ? table : nullptr;
  }

  const VariableMap& map_;
  std::vector<std::string>& errors_;
  Scenario& s_;
  ExpansionLimits limits_;
  size_t noted_ = 0;
  bool stop_ = false;  // a limit was reached: nothing more is read
};

// The nearest durations that are whole cycles, for a refusal.
std::string whole_cycle_hint(int64_t ns, int64_t period) {
  // For 250 ms at a period of 100 ms the hint offers 2 and 3 cycles, 200 ms or 300 ms. For 50 ms
  // below is 0, and 1 cycle is the single suggestion.
  const int64_t below = ns / period, above = below + 1;
  auto cycles = [&](int64_t n) {
    return format_duration(n * period) + " (" + std::to_string(n) + (n == 1 ? " cycle)" : " cycles)");
  };
  // Near the end of the range the whole cycles above may not be a duration.
  int64_t end = 0;
  if (__builtin_mul_overflow(above, period, &end)) return cycles(below);
  return below > 0 ? cycles(below) + " or " + cycles(above) : cycles(above);
}

// Checks what depends on the order of the commands: durations against the
// period that will be in force on their line (a restore brings back the
// snapshot's period, a saved state its own), and writes against what is
// forced or played there.
void check(const Scenario& s, const VariableMap& map, const ParseOptions& options, std::vector<std::string>& errors) {
  // A null start state means the scenario begins fresh, with the period and clock from the
  // options.
  const SimState* start = options.start_state;
  // What a snapshot keeps of it, and a restore brings back.
  struct InForce {
    int64_t period, clock_start;
    std::set<const Variable*> forced, played;
  };
  InForce now{start ? start->period_ns : options.period_ns, start ? start->clock_start : options.clock_start, {}, {}};
  if (start)
    for (const auto& f : start->forces)
      if (const Variable* v = map.find(f.name)) now.forced.insert(v);
  auto fail = [&](const Command& c, const std::string& message) {
    errors.push_back(c.where() + ": " + message + c.origin);
  };
  // Tests against the period in force at this command, so the same duration may be right on one
  // line and wrong on another.
  auto whole = [&](const Command& c, int64_t ns, const char* what) {
    if (ns % now.period == 0) return;
    fail(c, std::string(what) + " " + format_duration(ns) + " is not a whole number of cycles at a period of " +
                format_duration(now.period) + "; write " + whole_cycle_hint(ns, now.period));
  };
  // The longest the scenario can run: every wait to its end, from the saved
  // state's time on. Simulated time is kept in nanoseconds, so it must stay
  // below 2^63 ns (about 292 years).
  int64_t longest = start ? start->elapsed_ns : 0;
  bool too_long = false, time_passed = start != nullptr;
  auto advance = [&](const Command& c, int64_t ns, bool fits) {
    // fits is false when the duration itself overflowed; ns is then not used. too_long lets the
    // message appear once, not again for each later command.
    if (!too_long && (!fits || __builtin_add_overflow(longest, ns, &longest))) {
      too_long = true;
      fail(c, "here the scenario could pass the longest simulated time this host keeps (2^63 ns, about 292 years)");
    }
  };
  std::map<std::string, InForce> snapshots;
  auto clock_fits = [&](const Command& c) {
    int64_t end = 0;
    if (!too_long && __builtin_add_overflow(now.clock_start, ticks_for_ns(longest), &end)) {
      too_long = true;
      fail(c, "here the runtime clock could pass the largest TIME (9223372036854775807 ticks): TIME does not wrap, so "
              "the scenario is refused");
    }
  };
  for (const Command& c : s.commands) {
    // The state is copied whole, and a second snapshot of the same name replaces the first.
    if (c.kind == Command::Snapshot) snapshots[c.name] = now;
    if (c.kind == Command::Restore) {
      const auto it = snapshots.find(c.name);
      if (it == snapshots.end()) fail(c, "no snapshot " + quoted(c.name) + " is taken before this line");
      else now = it->second;
    }
    if (c.kind == Command::ClockStart) {
      if (start) fail(c, "the scenario starts from a saved state, whose clock holds; it cannot be started again");
      else if (time_passed) fail(c, "the clock can be started only before time passes (before the first run, wait or hold)");
      now.clock_start = c.ticks;
    }
    if (c.kind == Command::Run || c.kind == Command::Wait || c.kind == Command::Hold) time_passed = true;
    switch (c.kind) {
      // A run in cycles is turned into time with the present period: 10^15 cycles at 100 ms would
      // be 10^23 ns, which overflows and is reported by advance().
      case Command::Run: {
        int64_t ns = c.duration_ns;
        const bool fits = !c.cycles || !__builtin_mul_overflow(static_cast<int64_t>(c.cycles), now.period, &ns);
        advance(c, ns, fits);
        break;
      }
      // A wait may end early, but its full length is counted, as the sum is an upper bound.
      case Command::Wait:
      case Command::Hold: advance(c, c.duration_ns, true); break;
      default: break;
    }
    // Tested after each command, because both the time added above and a new clock start can push
    // the end of the clock too far.
    clock_fits(c);
    switch (c.kind) {
      // Takes effect for the commands after this one.
      case Command::Period: now.period = c.duration_ns; break;
      case Command::Run:
        // Runs given in cycles are whole by their nature and need no test.
        if (!c.cycles) whole(c, c.duration_ns, "run");
        break;
      case Command::Wait:
        if (c.from_ns >= 0) whole(c, c.from_ns, "between");
        whole(c, c.duration_ns, c.from_ns >= 0 ? "and" : "within");
        break;
      case Command::Hold: whole(c, c.duration_ns, "for"); break;
      // A ramp writes its variable as a set does, so after its duration it goes through the same
      // tests.
      case Command::Ramp:
        whole(c, c.duration_ns, "over");
        [[fallthrough]];
      case Command::Set: {
        const std::string why = why_not_settable(map, *c.var);
        if (!why.empty()) fail(c, why);
        else if (now.forced.count(c.var)) fail(c, c.var->name + " is being forced; a set would be overwritten before the next cycle (release it first)");
        else if (now.played.count(c.var)) fail(c, c.var->name + " is played from a table; a set would be overwritten");
        break;
      }
      case Command::Force: {
        std::string why;
        if (!force_point(map, *c.var, why)) fail(c, "cannot force " + c.var->name + ": " + why);
        else if (now.played.count(c.var)) fail(c, c.var->name + " is played from a table; forcing it as well is ambiguous");
        // Recorded even when the force was refused, so a later release of the variable does not
        // cause a second, misleading message.
        now.forced.insert(c.var);
        break;
      }
      case Command::Release:
        // erase returns how many were removed, so 0 means the variable was not forced here.
        if (!now.forced.erase(c.var)) fail(c, c.var->name + " is not forced here; release has nothing to do");
        break;
      case Command::ReleaseAll: now.forced.clear(); break;
      case Command::Play:
        for (const Variable* v : c.table->columns) {
          if (now.forced.count(v)) fail(c, v->name + " is being forced; playing it as well is ambiguous");
          // Stays in the set for the rest of the scenario unless a restore brings back an earlier
          // state.
          now.played.insert(v);
        }
        break;
      default: break;
    }
  }
}

}  // namespace

std::optional<Scenario> parse_scenario(const std::string& path, const VariableMap& map, const ParseOptions& options,
                                       std::vector<std::string>& errors) {
  // A null text makes the function below read the file at path.
  return parse_scenario_text(path, nullptr, map, options, errors);
}

std::optional<Scenario> parse_scenario_text(const std::string& path, const std::string* text, const VariableMap& map,
                                            const ParseOptions& options, std::vector<std::string>& errors) {
  Scenario s{path, {}, {}};
  // The caller's list may already hold messages. They are neither sorted below nor counted against
  // this scenario.
  const size_t errors_before = errors.size();
  FileReader reader(map, errors, s);
  const bool ok = text ? reader.read_source(path, *text, {}, "", 0, s.commands)
                       : reader.read_file(path, {}, "", 0, s.commands);
  check(s, map, options, errors);  // on what could be read, so that one run shows every mistake
  // In the order of the files' lines: "path:line: ...".
  auto line_of = [](const std::string& e) {
    const size_t colon = e.find(':');
    return colon == std::string::npos ? 0L : std::strtol(e.c_str() + colon + 1, nullptr, 10);
  };
  std::stable_sort(errors.begin() + static_cast<long>(errors_before), errors.end(),
                   [&](const std::string& a, const std::string& b) {
                     const std::string fa = a.substr(0, a.find(':')), fb = b.substr(0, b.find(':'));
                     return fa == fb && line_of(a) < line_of(b);
                   });
  // The second test is needed because check() reports through the list alone: a file that reads
  // well can still be refused.
  if (!ok || errors.size() != errors_before) return std::nullopt;
  return s;
}

}  // namespace qvsim
