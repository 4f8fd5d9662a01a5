// What a word of a scenario line stands for, from the words before it: a
// command, a name (and which names the command takes), an operator, a value
// of a name, a duration, a snapshot, a file. Completion offers what fits
// the word being typed; hover explains the word under the cursor.
#pragma once

#include <string>
#include <vector>

#include "lsp_text.h"
#include "variable_map.h"

namespace qvsim::lsp {

enum class Slot {
  Command,     // the line's first word
  HostName,    // set, ramp: host variables only
  ForceName,   // force: names with a force point
  Released,    // release: a forced name, or all
  Name,        // in a condition: every readable name
  Operator,    // after a condition's name
  Value,       // a value of var
  Duration,    // run, period, within, for, between ... and, over
  Joiner,      // after a condition's value: and, or, tolerance, within ...
  Keyword,     // a word the command takes in this place (words)
  Snapshot,    // restore NAME
  File,        // include, play (extension: .qvs or .csv)
  Other
};

struct Context {
  Slot slot = Slot::Other;
  const Variable* var = nullptr;   // Value: whose value
  std::string command;             // the line's first word
  std::vector<std::string> words;  // Keyword: what may stand here; Joiner: what may follow
  std::string extension;           // File
};

// The context of words[k] (k may be words.size(): a word about to be typed).
Context context_of(const VariableMap& map, const std::vector<Word>& words, size_t k);

// What each command is for, by its first word ("" if it is not one).
std::string command_help(const std::string& word);

}  // namespace qvsim::lsp
