/*
 * Works out what a word stands for from its index and the words before it. context_of() picks the
 * rule by the line's first word: most commands have fixed places, so the index decides, while
 * conditions vary in length and are walked word by word. The word at k is never read, so a
 * half-typed word gets the same answer as a finished one; completion and hover both rely on this.
 * A var in the result points into the map passed in, which must outlive it.
 */
#include "lsp_context.h"

#include <map>

namespace qvsim::lsp {

namespace {

// Used both to recognise an operator in a condition and to offer one, so a word added here takes
// effect in both.
const std::vector<std::string> kOperators = {"==", "!=", "<", "<=", ">", ">=", "bits"};

bool is_operator(const std::string& w) {
  for (const std::string& op : kOperators)
    if (w == op) return true;
  return false;
}

// Context is filled by position here and below, so the order of its members matters.
Context keyword(const std::string& command, std::vector<std::string> words) {
  return Context{Slot::Keyword, nullptr, command, std::move(words), ""};
}

Context slot(const std::string& command, Slot s, const Variable* var = nullptr) {
  return Context{s, var, command, {}, ""};
}

// After the command word of expect, wait and hold: the condition, then
// the window of a wait or the time of a hold.
Context condition(const VariableMap& map, const std::vector<Word>& words, size_t k) {
  const std::string& command = words[0].text;
  // Only from k = 2: at k = 1 the word may still be a variable's name being typed.
  if (command == "expect" && k >= 2 && words[1].text == "errors") return slot(command, Slot::Other);
  // at is the role of the next word to come. The loop reads words 1 to k - 1, so it ends as the
  // role of word k itself.
  enum { Name, Op, Value, Join, Duration, After } at = Name;
  const Variable* var = nullptr;
  bool between = false;  // a between window's start was read: "and" and its end follow
  // In "wait A == 1 within 9s" with k = 5, A leads to Op, == to Value, 1 to Join and within to
  // Duration, which is the answer. After between, the first time leads back to Join with between
  // still set, so the next "and" leads to the second time instead of a new condition's name.
  for (size_t i = 1; i < k; ++i) {
    const std::string& w = words[i].text;
    // An unknown name leaves var null and the walk goes on, so later places are still told apart.
    // var stays until the next name, which is how a tolerance gets its type.
    if (at == Name) var = map.find(w), at = Op;
    else if (at == Op) at = is_operator(w) ? Value : Join;
    else if (at == Value) at = Join;
    else if (at == Duration) at = between ? Join : After;
    else if (at == Join && between) at = w == "and" ? Duration : Join, between = false;
    else if (at == Join && (w == "and" || w == "or")) at = Name;
    else if (at == Join && w == "tolerance") at = Value;  // in the name's type
    else if (at == Join && (w == "within" || w == "for")) at = Duration;
    else if (at == Join && w == "between") at = Duration, between = true;
  }
  switch (at) {
    case Name: return slot(command, Slot::Name);
    case Op: return Context{Slot::Operator, var, command, kOperators, ""};
    case Value: return slot(command, Slot::Value, var);
    case Duration: return slot(command, Slot::Duration);
    case After: return slot(command, Slot::Other);
    case Join: break;
  }
  // The walk accepts a window word after any of the three commands, but only those that suit the
  // command are offered.
  std::vector<std::string> next = {"and", "or", "tolerance"};
  if (command == "wait") next.insert(next.end(), {"within", "between"});
  if (command == "hold") next.push_back("for");
  // With the window's start read and its end missing, nothing but "and" can follow, so the list is
  // replaced and not extended.
  if (between) next = {"and"};
  return Context{Slot::Joiner, var, command, next, ""};
}

// ramp NAME from A to B over D
Context ramp(const VariableMap& map, const std::vector<Word>& words, size_t k) {
  // At k = 1 the name may not be there yet, hence the size test. Both ends of the ramp use this
  // one variable's type: in "ramp SP from 0 to 10 over 10s", words 3 and 5 are values and word 7
  // is the duration.
  const Variable* var = words.size() > 1 ? map.find(words[1].text) : nullptr;
  switch (k) {
    case 1: return slot("ramp", Slot::HostName);
    case 2: return keyword("ramp", {"from"});
    case 3: case 5: return slot("ramp", Slot::Value, var);
    case 4: return keyword("ramp", {"to"});
    case 6: return keyword("ramp", {"over"});
    case 7: return slot("ramp", Slot::Duration);
    default: return slot("ramp", Slot::Other);
  }
}

Context set_or_force(const VariableMap& map, const std::vector<Word>& words, size_t k) {
  const std::string& command = words[0].text;
  if (k == 1) return slot(command, command == "set" ? Slot::HostName : Slot::ForceName);
  if (k == 2) return keyword(command, {"="});
  // words[1] exists here, since k is at most words.size().
  if (k == 3) return slot(command, Slot::Value, map.find(words[1].text));
  return slot(command, Slot::Other);
}

}  // namespace

// k must not exceed words.size(). The helpers read words[0] unchecked and depend on the first test
// here, which turns away k = 0 and an empty line.
Context context_of(const VariableMap& map, const std::vector<Word>& words, size_t k) {
  if (k == 0 || words.empty()) return slot("", Slot::Command);
  const std::string& c = words[0].text;
  if (c == "set" || c == "force") return set_or_force(map, words, k);
  if (c == "expect" || c == "wait" || c == "hold") return condition(map, words, k);
  if (c == "ramp") return ramp(map, words, k);
  if (c == "release" && k == 1) return slot(c, Slot::Released);
  // A count of cycles stands in the same place as a duration, so "run 10 cycles" gives Duration
  // for the 10 as well; hover tells them apart by the word that follows.
  if ((c == "run" || c == "period") && k == 1) return slot(c, Slot::Duration);
  if (c == "run" && k == 2) return keyword(c, {"cycles", "cycle"});
  if (c == "init" && k == 1) return keyword(c, {"reason", "cold", "warm"});
  if (c == "init" && k == 2 && words[1].text == "reason") return keyword(c, {"0", "1"});
  if (c == "clock" && k == 1) return keyword(c, {"start"});
  // Word 2, the number of ticks, has no rule and falls through to Other.
  if (c == "clock" && k == 3) return keyword(c, {"ticks"});
  if (c == "restore" && k == 1) return slot(c, Slot::Snapshot);
  if ((c == "include" || c == "play") && k == 1)
    return Context{Slot::File, nullptr, c, {}, c == "include" ? ".qvs" : ".csv"};
  return slot(c, Slot::Other);
}

std::string command_help(const std::string& word) {
  static const std::map<std::string, std::string> kHelp = {
      {"set", "set NAME = VALUE: write a host variable once"},
      {"force", "force NAME = VALUE: write it in every cycle, at its force point, until release"},
      {"release", "release NAME, release all: end a force"},
      {"run", "run 8s, run 10 cycles: let time pass (whole cycles of the period in force)"},
      {"expect", "expect COND: check now; expect errors OP N: the error reports since the last such check"},
      {"wait", "wait COND within 9s, wait COND between 7.9s and 8.1s: run until the condition holds"},
      {"hold", "hold COND for 7s: run; the condition must hold after every cycle"},
      {"ramp", "ramp NAME from A to B over 10s: one step per cycle, in the variable's type"},
      {"play", "play FILE.csv: play host inputs from a table against time, from now on"},
      {"repeat", "repeat N ... end: the lines between, N times"},
      {"end", "end: closes a repeat block"},
      {"include", "include FILE NAME=VALUE ...: the lines of another scenario file, $NAME replaced"},
      {"init", "init, init reason 0, init reason 1 (init cold, init warm): initialise again"},
      {"period", "period 50ms: change the cycle period (at least 1 ms)"},
      {"clock", "clock start N ticks: the runtime clock at t = 0 (before time passes)"},
      {"snapshot", "snapshot NAME: keep the whole state here"},
      {"restore", "restore NAME: come back to a snapshot's state"},
      {"echo", "echo TEXT: print a line with the simulated time"},
  };
  // For a word without help the result is empty: completion then leaves out the detail, and hover
  // shows nothing.
  const auto it = kHelp.find(word);
  return it == kHelp.end() ? "" : it->second;
}

}  // namespace qvsim::lsp
