// Scenarios: test cases as line-oriented files, read, expanded (repeat,
// include) and checked whole before anything runs. The language is in the
// README; in short:
//
//   set NAME = VALUE                 force NAME = VALUE      release NAME | all
//   run 8s | run 10 cycles           period 100ms            init [cold | warm | reason N]
//   expect COND                      expect errors [N] OP COUNT
//   wait COND within 9s              wait COND between 7.9s and 8.1s
//   hold COND for 7s                 ramp NAME from A to B over 10s
//   play inputs.csv                  repeat N ... end        include FILE [NAME=VALUE ...]
//   clock start 2147483000 ticks     snapshot NAME           restore NAME
//   echo TEXT
//   # verifies: SR-12, SR-14          (a check's or, on a line of its own, its file's requirements)
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "condition.h"
#include "state.h"
#include "values.h"
#include "variable_map.h"

namespace qvsim {

// Host inputs played against time: at every cycle the last row whose time
// (from the play command on) has been reached holds.
struct InputTable {
  std::string path;
  std::vector<const Variable*> columns;
  struct Row {
    int64_t time_ns;
    std::vector<uint64_t> values;
  };
  std::vector<Row> rows;
};

struct Command {
  enum Kind {
    Set, Force, Release, ReleaseAll, Run, Expect, ExpectErrors, Wait, Hold, Init, Period, Echo, Ramp, Play, ClockStart,
    Snapshot, Restore
  } kind = Echo;
  std::string file;  // the file it was written in (an included file's own)
  int line = 0;
  std::string origin;  // ", included from a.qvs:3" or empty
  const Variable* var = nullptr;
  Value value;          // Set, Force; Ramp: from
  Value to;             // Ramp: to
  Condition condition;  // Expect, Wait, Hold
  int64_t duration_ns = 0;  // Run, Wait (within or the end of between), Hold, Period, Ramp
  int64_t from_ns = -1;     // Wait between: the start of the window
  uint64_t cycles = 0;      // Run with a cycle count
  uint32_t reason = 0;      // Init
  bool warm_alias = false;  // Init written as "init warm"
  std::optional<uint32_t> error_number;  // ExpectErrors: only this error
  Op op = Op::Eq;                        // ExpectErrors
  uint32_t count = 0;                    // ExpectErrors
  int64_t ticks = 0;                     // ClockStart
  std::shared_ptr<const InputTable> table;  // Play
  std::string text;                      // Echo; the command as written
  std::string name;                      // Snapshot, Restore
  // Expect, ExpectErrors, Wait, Hold: the requirements it verifies, by its
  // line's "# verifies:" tag and the file-level tags of its file and of the
  // files that include it (requirement_tag.h).
  std::vector<std::string> verifies;
  bool is_check() const { return kind == Expect || kind == ExpectErrors || kind == Wait || kind == Hold; }
  std::string where() const { return file + ":" + std::to_string(line); }
};

struct Scenario {
  std::string path;
  std::vector<Command> commands;
  std::vector<std::string> files;  // included files and played tables
  std::vector<std::string> requirements = {};  // every id its tags name, first named first
};

struct ParseOptions {
  int64_t period_ns = 100'000'000;  // the period the scenario starts with
  int64_t clock_start = 0;          // the runtime clock at t = 0, in ticks
  // A saved state the scenario starts from (--load-state): its period, time,
  // clock and forces are in force from the first line on, in place of the
  // two above, and its clock cannot be started again.
  const SimState* start_state = nullptr;
};

// Reads, expands and checks a scenario file; every mistake is reported as
// "file:line: message" (an included file's line, and where it was included).
std::optional<Scenario> parse_scenario(const std::string& path, const VariableMap& map,
                                       const ParseOptions& options, std::vector<std::string>& errors);
// The same for a scenario's text (when text is not null), path naming it.
std::optional<Scenario> parse_scenario_text(const std::string& path, const std::string* text, const VariableMap& map,
                                            const ParseOptions& options, std::vector<std::string>& errors);
// The same with the texts of some files given (an editor's unsaved ones),
// keyed by their normal_path_text (path_text.h): path and any file it
// includes are
// read from there when they are given, from disk otherwise.
// files_read, if given, gets every file the scenario names (included,
// played), read well or not: an editor re-reads the scenario when one changes.
std::optional<Scenario> parse_scenario_texts(const std::string& path, const std::map<std::string, std::string>& texts,
                                             const VariableMap& map, const ParseOptions& options,
                                             std::vector<std::string>& errors,
                                             std::vector<std::string>* files_read = nullptr);

// Every word a line may start with: the commands, repeat, end and include.
std::vector<std::string> command_words();

// One command at a time, for commands that arrive one by one (qvsim
// session): a text read without the order check, and the order check kept
// between commands, each checked against what those accepted before it put
// in force (scenario_check.cpp).
std::optional<Scenario> read_scenario_text(const std::string& path, const std::string& text, const VariableMap& map,
                                           std::vector<std::string>& errors);
class OrderChecker {
 public:
  OrderChecker(const VariableMap& map, const ParseOptions& options);
  ~OrderChecker();
  // The commands' mistakes, if any, into errors; they count only when none has one.
  bool accept(const std::vector<Command>& commands, std::vector<std::string>& errors);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qvsim
