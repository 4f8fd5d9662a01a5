// Reading scenario files: the line reader, which turns a file's text into
// lines of words and its words into names, values, durations and
// conditions, and tells the mistakes (scenario_reader.cpp); the expansion
// of repeat and include over those lines (scenario_expansion.cpp); one
// command at a time, through a table of per-command parsers
// (scenario_commands.cpp), with the tables that play names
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

// A count from 1 to 1000000, as repeat and expect errors take it.
bool parse_count(const std::string& s, uint64_t& n);

// One line of a file, split into words, with where it came from.
struct Line {
  std::string file;
  int line;
  std::string origin;
  std::vector<std::string> words;
  bool tagged = false;                // a "# verifies:" tag ends the line
  std::vector<std::string> verifies;  // its ids
  std::string where() const { return file + ":" + std::to_string(line); }
};


class FileReader {
 public:
  FileReader(const VariableMap& map, std::vector<std::string>& errors, Scenario& s) : map_(map), errors_(errors), s_(s) {}

  // Texts to read in place of some files (an editor's unsaved ones), by
  // their normal_path_text (path_text.h); null reads every file from disk.
  void use_texts(const std::map<std::string, std::string>* texts) { texts_ = texts; }

  void fail(const Line& at, const std::string& message) { note(at.where() + ": " + message + at.origin); }

  // Every mistake up to a bound: a file included many times, each time
  // with the same mistakes, stops the reading rather than fill memory.
  void note(const std::string& message);

  // Reads a file's commands into out, expanding repeat and include.
  bool read_file(const std::string& path, const Params& params, const std::string& origin, int depth,
                 std::vector<Command>& out);

  // The commands of a file's text, path naming it in messages.
  bool read_source(const std::string& path, const std::string& text, const Params& params, const std::string& origin,
                   int depth, std::vector<Command>& out);

  // The words of a command, each read or refused on its line.
  const Variable* variable(const Line& l, const std::string& name);
  std::optional<Value> value(const Line& l, const std::string& text, const Variable& v);
  std::optional<int64_t> duration(const Line& l, const std::string& text);
  std::optional<Condition> condition(const Line& l, size_t first, size_t last);

  // A file a line names (include, play): beside the line's file, and one of
  // the scenario's files from now on.
  std::string named_file(const Line& l, const std::string& named);

  // time,NAME,NAME... then one row per change; times from the play command on.
  std::shared_ptr<InputTable> read_table(const Line& at, const std::string& path);

 private:
  // The lines of a text that hold words, $NAME replaced; false when a line
  // could not be read (it is told, and left out).
  bool read_lines(const std::string& path, const std::string& text, const Params& params, const std::string& origin,
                  std::vector<Line>& lines, std::vector<std::string>& file_tags);

  // A line's "# verifies:" tag: into l (a trailing one) or file_tags (one on
  // a line of its own); false after telling a malformed one.
  bool read_tag(const std::string& raw, Line& l, std::vector<std::string>& file_tags);
  // The ids a check on l verifies; refuses a tag on a line that checks nothing.
  bool tag_command(const Line& l, Command& c);

  // Parses lines[i..] up to a matching "end" (inside repeat) or the end;
  // nested is the number of repeat blocks around it.
  bool parse_block(const std::vector<Line>& lines, size_t& i, int depth, int nested, std::vector<Command>& out,
                   bool in_repeat, bool* ended = nullptr);

  // The repeat block that l opens: its body from lines[i] to its "end",
  // read once and copied into out as many times as l says.
  bool repeat(const Line& l, const std::vector<Line>& lines, size_t& i, int depth, int nested,
              std::vector<Command>& out);

  bool include(const Line& l, int depth, std::vector<Command>& out);

  // One line as a command, by the parser its first word names.
  std::optional<Command> parse_command(const Line& l);

  const VariableMap& map_;
  std::vector<std::string>& errors_;
  Scenario& s_;
  ExpansionLimits limits_;
  const std::map<std::string, std::string>* texts_ = nullptr;
  std::vector<std::string> file_tags_;  // of the file being read and of the files that include it
  size_t noted_ = 0;
  bool stop_ = false;  // a limit was reached: nothing more is read
};

// The refusal of a tag on a line that checks nothing.
inline constexpr const char* kTagPlaces =
    "'# verifies:' names requirements on a check (expect, wait, hold) or on a line of its own";

// The nearest durations that are whole cycles, for a refusal.
std::string whole_cycle_hint(int64_t ns, int64_t period);

// Checks what depends on the order of the commands: durations against the
// period that will be in force on their line (a restore brings back the
// snapshot's period, a saved state its own), and writes against what is
// forced or played there.
void check(const Scenario& s, const VariableMap& map, const ParseOptions& options, std::vector<std::string>& errors);

}  // namespace qvsim::reading
