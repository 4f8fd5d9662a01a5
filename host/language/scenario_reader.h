// Reading scenario files: the reader that turns a file's lines into
// commands, expanding repeat and include (scenario_reader.cpp), one command
// at a time (scenario_commands.cpp), with the tables that play names
// (scenario_table.cpp); and the check of what depends on the order of the
// commands (scenario_check.cpp). Internal to the scenario language.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"
#include "scenario_limits.h"

namespace qvsim::reading {

using Params = std::map<std::string, std::string>;

// A path named in a file, taken from that file's folder unless it is absolute.
std::string beside(const std::string& file, const std::string& named);

// Reads a whole file; false with a reason when it is not a readable file.
bool read_text(const std::string& path, std::string& text, std::string& why);


std::string without_bom(const std::string& text);

// Splits a line into words, dropping a comment: a # that starts a word.
std::vector<std::string> split_words(const std::string& line);

// Replaces $NAME and ${NAME} by the include's parameters.
bool substitute(std::string& word, const Params& params, std::string& error);

// One line of a file, split into words, with where it came from.
struct Line {
  std::string file;
  int line;
  std::string origin;
  std::vector<std::string> words;
  std::string where() const { return file + ":" + std::to_string(line); }
};


class FileReader {
 public:
  FileReader(const VariableMap& map, std::vector<std::string>& errors, Scenario& s) : map_(map), errors_(errors), s_(s) {}

  void fail(const Line& at, const std::string& message) { note(at.where() + ": " + message + at.origin); }

  // Every mistake up to a bound: a file included many times, each time
  // with the same mistakes, stops the reading rather than fill memory.
  void note(const std::string& message) {
    if (stop_ && noted_ >= ExpansionLimits::kMistakes) return;
    if (++noted_ > ExpansionLimits::kMistakes) {
      errors_.push_back(message.substr(0, message.find(": ")) + ": more than " +
                        std::to_string(ExpansionLimits::kMistakes) + " mistakes; the reading stops here");
      stop_ = true;
      return;
    }
    errors_.push_back(message);
  }

  // Reads a file's commands into out, expanding repeat and include.
  bool read_file(const std::string& path, const Params& params, const std::string& origin, int depth,
                 std::vector<Command>& out);

  // The commands of a file's text, path naming it in messages.
  bool read_source(const std::string& path, const std::string& text, const Params& params, const std::string& origin,
                   int depth, std::vector<Command>& out);

 private:
  // Parses lines[i..] up to a matching "end" (inside repeat) or the end;
  // nested is the number of repeat blocks around it.
  bool parse_block(const std::vector<Line>& lines, size_t& i, int depth, int nested, std::vector<Command>& out,
                   bool in_repeat, bool* ended = nullptr);

  static bool parse_count(const std::string& s, uint64_t& n) {
    const auto v = parse_digits(s, 1, 1'000'000);
    n = v.value_or(0);
    return v.has_value();
  }

  bool include(const Line& l, int depth, std::vector<Command>& out);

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

  std::optional<Value> value(const Line& l, const std::string& text, const Variable& v) {
    std::string error;
    auto parsed = parse_value(text, v.type, error);
    if (!parsed) fail(l, error + " for " + v.name);
    return parsed;
  }

  const Variable* variable(const Line& l, const std::string& name) {
    if (const Variable* v = map_.find(name)) return v;
    fail(l, unknown_name(map_, name));
    return nullptr;
  }

  std::optional<Condition> condition(const Line& l, size_t first, size_t last) {
    std::string error;
    auto c = parse_condition(l.words, first, last, map_, error);
    if (!c) fail(l, error);
    return c;
  }

  size_t find_word(const std::vector<std::string>& w, const char* word, size_t from) {
    for (size_t k = from; k < w.size(); ++k)
      if (w[k] == word) return k;
    return w.size();
  }

  std::optional<Command> parse_command(const Line& l);

  static bool parse_cycles(const std::string& s, uint64_t& n) {
    const auto v = parse_digits(s, 1, 1'000'000'000'000'000ull);
    n = v.value_or(0);
    return v.has_value();
  }

  std::optional<Command> expect_errors(const Line& l, Command& c);

  // time,NAME,NAME... then one row per change; times from the play command on.
  std::shared_ptr<InputTable> read_table(const Line& at, const std::string& path);

  const VariableMap& map_;
  std::vector<std::string>& errors_;
  Scenario& s_;
  ExpansionLimits limits_;
  size_t noted_ = 0;
  bool stop_ = false;  // a limit was reached: nothing more is read
};

// The nearest durations that are whole cycles, for a refusal.
std::string whole_cycle_hint(int64_t ns, int64_t period);

// Checks what depends on the order of the commands: durations against the
// period that will be in force on their line (a restore brings back the
// snapshot's period, a saved state its own), and writes against what is
// forced or played there.
void check(const Scenario& s, const VariableMap& map, const ParseOptions& options, std::vector<std::string>& errors);

}  // namespace qvsim::reading
