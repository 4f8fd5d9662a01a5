// One scenario command from its words: a table from the command word to
// the parser of that command (or of a family of commands that share their
// form), each with its refusals.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scenario_reader.h"

namespace qvsim::reading {

namespace {

// Fills c from l's words, or tells why not on l and returns false.
using CommandParser = bool (*)(FileReader& r, const Line& l, Command& c);

// Not found is w.size(), not a special value, so callers can take the smaller of two results and
// compare it with the size.
size_t find_word(const std::vector<std::string>& w, const char* word, size_t from) {
  for (size_t k = from; k < w.size(); ++k)
    if (w[k] == word) return k;
  return w.size();
}

// Zero has to be refused: the order check takes cycles == 0 to mean a run given as a duration.
bool parse_cycles(const std::string& s, uint64_t& n) {
  const auto v = parse_digits(s, 1, 1'000'000'000'000'000ull);
  n = v.value_or(0);
  return v.has_value();
}

// set NAME = VALUE, force NAME = VALUE
bool set_or_force(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  if (w.size() != 4 || w[2] != "=") {
    r.fail(l, "write: " + w[0] + " NAME = VALUE");
    return false;
  }
  // The variable is looked up first because the value is read against it.
  c.var = r.variable(l, w[1]);
  if (!c.var) return false;
  const auto v = r.value(l, w[3], *c.var);
  if (!v) return false;
  c.value = *v;
  return true;
}

// release NAME, release all
bool release(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  if (w.size() != 2) {
    r.fail(l, "write: release NAME, or release all");
    return false;
  }
  // Tested before the lookup, so "all" is never taken as a variable's name here. The kind set by
  // parse_command is replaced.
  if (w[1] == "all") {
    c.kind = Command::ReleaseAll;
    return true;
  }
  c.var = r.variable(l, w[1]);
  return c.var != nullptr;
}

// run DURATION, run N cycles
bool run(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  // "run 10 cycles" sets cycles to 10 and leaves duration_ns at 0; "run 8s" does the reverse. The
  // cycles are turned into time later, by the order check, at the period in force on that line.
  if (w.size() == 3 && (w[2] == "cycles" || w[2] == "cycle")) {
    if (!parse_cycles(w[1], c.cycles)) {
      r.fail(l, quoted(w[1]) + " is not a number of cycles (1 to 10^15)");
      return false;
    }
    return true;
  }
  if (w.size() != 2) {
    r.fail(l, "write: run DURATION, or run N cycles");
    return false;
  }
  const auto d = r.duration(l, w[1]);
  if (!d) return false;
  c.duration_ns = *d;
  return true;
}

// expect errors OP COUNT, expect errors NUMBER OP COUNT
bool expect_errors(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  c.kind = Command::ExpectErrors;
  // i is the index of the operator. "expect errors == 0" has four words and keeps i at 2; "expect
  // errors 140 == 1" has five, so 140 becomes the error number and i moves to 3.
  size_t i = 2;
  if (w.size() == 5) {
    uint64_t n = 0;
    if (!parse_count(w[2], n)) {
      r.fail(l, quoted(w[2]) + " is not an error number");
      return false;
    }
    c.error_number = static_cast<uint32_t>(n);
    i = 3;
  }
  static const std::pair<const char*, Op> kOps[] = {{"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt},
                                                   {"<=", Op::Le}, {">", Op::Gt},  {">=", Op::Ge}};
  bool op_ok = false;
  // The size test guards w[i], and op_ok then guards w[i + 1] below: with a wrong number of words
  // neither is read.
  if (w.size() == i + 2)
    for (auto [text, op] : kOps)
      if (w[i] == text) c.op = op, op_ok = true;
  uint64_t count = 0;
  // "0" is accepted by itself, leaving count at 0, so "expect errors == 0" does not depend on
  // parse_count.
  const bool count_ok = op_ok && (w[i + 1] == "0" || parse_count(w[i + 1], count));
  if (!op_ok || !count_ok) {
    r.fail(l, "write: expect errors OP COUNT, or expect errors NUMBER OP COUNT (expect errors 140 == 1)");
    return false;
  }
  c.count = static_cast<uint32_t>(count);
  return true;
}

// expect CONDITION, and expect errors
bool expect(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  // "errors" right after expect selects this form, so a condition cannot begin with that word.
  if (w.size() >= 2 && w[1] == "errors") return expect_errors(r, l, c);
  auto cond = r.condition(l, 1, w.size());
  if (!cond) return false;
  c.condition = *cond;
  return true;
}

// The window of "wait CONDITION between A and B", whose "between" is w[at].
bool wait_window(FileReader& r, const Line& l, size_t at, Command& c) {
  const auto& w = l.words;
  // The window must be the last four words. In "wait X between 7.9s and 8.1s" at is 2 and there
  // are six words, so 2 + 4 fits and w[4] is "and".
  if (at + 4 != w.size() || w[at + 2] != "and") {
    r.fail(l, "write: wait CONDITION between A and B");
    return false;
  }
  // Both ends are read before either is tested, so a bad A does not keep B from being looked at.
  const auto a = r.duration(l, w[at + 1]);
  const auto b = r.duration(l, w[at + 3]);
  if (!a || !b) return false;
  // Equal ends pass: the window may be a single point in time.
  if (*a > *b) {
    r.fail(l, "the window " + w[at + 1] + " to " + w[at + 3] + " ends before it starts");
    return false;
  }
  // A from_ns of 0 or more is what marks a window for the order check; "within" leaves it at -1.
  c.from_ns = *a;
  c.duration_ns = *b;
  return true;
}

// wait CONDITION within DURATION, wait CONDITION between A and B,
// hold CONDITION for DURATION
bool wait_or_hold(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  const bool wait = c.kind == Command::Wait;
  const size_t within = find_word(w, wait ? "within" : "for", 1);
  // For hold, between is set to the not-found value, so the word has no special meaning there and
  // stop can come from "for" alone.
  const size_t between = wait ? find_word(w, "between", 1) : w.size();
  // The first of the two keywords ends the condition. In "wait X within 9s" within is 2, between
  // is 4 (not found), and the condition is the words from 1 up to 2.
  const size_t stop = std::min(within, between);
  if (stop == w.size()) {
    r.fail(l, wait ? "write: wait CONDITION within DURATION, or wait CONDITION between A and B"
                   : "write: hold CONDITION for DURATION");
    return false;
  }
  auto cond = r.condition(l, 1, stop);
  if (!cond) return false;
  c.condition = *cond;
  // stop differs from within when "between" came first; the rest of the line then belongs to
  // wait_window.
  if (stop != within) return wait_window(r, l, stop, c);
  // Exactly one word must follow the keyword, which also makes w[stop + 1] below a valid index.
  if (stop + 2 != w.size()) {
    r.fail(l, "write: " + w[0] + " CONDITION " + w[stop] + " DURATION");
    return false;
  }
  const auto d = r.duration(l, w[stop + 1]);
  if (!d) return false;
  c.duration_ns = *d;
  return true;
}

// init, init cold, init warm, init reason 0, init reason 1
bool init(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  // "init", "init cold" and "init reason 0" give the same command apart from its text. "init warm"
  // gives reason 1 as "init reason 1" does, but also sets warm_alias, so the two spellings can be
  // told apart.
  if (w.size() == 1 || (w.size() == 2 && w[1] == "cold")) c.reason = 0;
  else if (w.size() == 2 && w[1] == "warm") c.reason = 1, c.warm_alias = true;
  else if (w.size() == 3 && w[1] == "reason" && (w[2] == "0" || w[2] == "1")) c.reason = w[2] == "1" ? 1 : 0;
  else {
    r.fail(l, "write: init, init reason 0 or init reason 1 (init cold and init warm are their other names)");
    return false;
  }
  return true;
}

// snapshot NAME, restore NAME
bool snapshot_or_restore(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  if (w.size() != 2) {
    r.fail(l, "write: " + w[0] + " NAME");
    return false;
  }
  // Whether a restore has a snapshot of that name above it is not decided here but in the order
  // check, which sees the commands in sequence.
  c.name = w[1];
  return true;
}

// clock start N ticks
bool clock_start(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  // The digits are checked by hand because strtoull would also take a sign or leading blanks. The
  // largest int64_t has 19 digits, so a longer number is refused, even one padded with zeros.
  const bool ok = w.size() == 4 && w[1] == "start" && w[3] == "ticks" && !w[2].empty() &&
                  std::all_of(w[2].begin(), w[2].end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }) &&
                  w[2].size() <= 19;
  if (!ok) {
    r.fail(l, "write: clock start N ticks (the runtime clock at t = 0, 0 to 9223372036854775807)");
    return false;
  }
  // strtoull sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const unsigned long long v = std::strtoull(w[2].c_str(), nullptr, 10);
  // Nineteen digits can still exceed int64_t: 9999999999999999999 fits the unsigned type but not
  // c.ticks, so it is caught before the cast.
  if (errno != 0 || v > static_cast<unsigned long long>(INT64_MAX)) {
    r.fail(l, "the clock start " + w[2] + " is past the largest TIME (9223372036854775807 ticks)");
    return false;
  }
  c.ticks = static_cast<int64_t>(v);
  return true;
}

// period DURATION, of 1ms or more
bool period(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  if (w.size() != 2) {
    r.fail(l, "write: period DURATION");
    return false;
  }
  const auto ns = parse_duration_ns(w[1]);
  if (!ns) {
    r.fail(l, quoted(w[1]) + " is not a duration (write 100ms, 1s)");
    return false;
  }
  // The limit is in nanoseconds: 1'000'000 is 1ms. It also keeps out a zero period, by which the
  // order check would divide.
  if (*ns < 1'000'000) {
    r.fail(l, "a cycle period of " + w[1] + " is too short: the period is at least 1ms");
    return false;
  }
  c.duration_ns = *ns;
  return true;
}

// echo TEXT: the words after echo, as the text to tell
bool echo(FileReader&, const Line& l, Command& c) {
  const auto& w = l.words;
  // parse_command has already put the whole command in text; echo replaces it, so "echo pump on"
  // leaves "pump on". A bare echo gives an empty text.
  c.text.clear();
  for (size_t i = 1; i < w.size(); ++i) c.text += (i > 1 ? " " : "") + w[i];
  return true;
}

// ramp NAME from A to B over DURATION
bool ramp(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  // The size is tested first, so the fixed indexes here and below exist. NAME, A, B and DURATION
  // are words 1, 3, 5 and 7.
  if (w.size() != 8 || w[2] != "from" || w[4] != "to" || w[6] != "over") {
    r.fail(l, "write: ramp NAME from A to B over DURATION");
    return false;
  }
  c.var = r.variable(l, w[1]);
  if (!c.var) return false;
  if (c.var->type == VarType::Bool) {
    r.fail(l, "a BOOL cannot ramp; set it, or play a table");
    return false;
  }
  // Both values are read against the ramped variable, and all three results are gathered before
  // any is tested.
  const auto a = r.value(l, w[3], *c.var);
  const auto b = r.value(l, w[5], *c.var);
  const auto d = r.duration(l, w[7]);
  if (!a || !b || !d) return false;
  c.value = *a;
  c.to = *b;
  c.duration_ns = *d;
  return true;
}

// play FILE.csv
bool play(FileReader& r, const Line& l, Command& c) {
  const auto& w = l.words;
  if (w.size() != 2) {
    r.fail(l, "write: play FILE.csv");
    return false;
  }
  auto table = r.read_table(l, r.named_file(l, w[1]));
  if (!table) return false;
  c.table = std::move(table);
  return true;
}

// Each command word, the kind of command it makes (a parser may refine
// it: release all, expect errors) and its parser.
struct CommandWord {
  std::string_view word;
  Command::Kind kind;
  CommandParser parse;
};

// A new command needs a row here and its word in the list that parse_command's error message
// spells out by hand. The words repeat, end and include have no row, so they would be unknown
// commands if they reached find_command.
constexpr CommandWord kCommands[] = {
    {"set", Command::Set, set_or_force},
    {"force", Command::Force, set_or_force},
    {"release", Command::Release, release},
    {"run", Command::Run, run},
    {"expect", Command::Expect, expect},
    {"wait", Command::Wait, wait_or_hold},
    {"hold", Command::Hold, wait_or_hold},
    {"init", Command::Init, init},
    {"snapshot", Command::Snapshot, snapshot_or_restore},
    {"restore", Command::Restore, snapshot_or_restore},
    {"clock", Command::ClockStart, clock_start},
    {"period", Command::Period, period},
    {"echo", Command::Echo, echo},
    {"ramp", Command::Ramp, ramp},
    {"play", Command::Play, play},
};

// The pointer leads into the constant table, so it stays valid for the whole run.
const CommandWord* find_command(const std::string& word) {
  for (const CommandWord& c : kCommands)
    if (c.word == word) return &c;
  return nullptr;
}

}  // namespace

// The line must have at least one word, as w[0] is read without a test.
std::optional<Command> FileReader::parse_command(const Line& l) {
  const auto& w = l.words;
  const CommandWord* command = find_command(w[0]);
  if (!command) {
    fail(l, "unknown command '" + w[0].substr(0, 64) +
                "' (set, force, release, run, expect, wait, hold, ramp, play, repeat, include, init, period, clock, "
                "snapshot, restore, echo)");
    return std::nullopt;
  }
  Command c;
  // Set before the parser runs, because wait_or_hold reads the kind to tell its two commands
  // apart, and release and expect_errors may change it.
  c.kind = command->kind;
  c.file = l.file;
  c.line = l.line;
  c.origin = l.origin;
  // Also filled in before the parser, so that echo can overwrite it; afterwards it would bring the
  // command word back.
  for (size_t k = 0; k < w.size(); ++k) c.text += (k ? " " : "") + w[k];
  // The tag comes last: tag_command is reached once the parser has succeeded, when the kind is
  // final.
  if (!command->parse(*this, l, c) || !tag_command(l, c)) return std::nullopt;
  return c;
}

}  // namespace qvsim::reading

namespace qvsim {

std::vector<std::string> command_words() {
  std::vector<std::string> out;
  for (const reading::CommandWord& c : reading::kCommands) out.emplace_back(c.word);
  out.insert(out.end(), {"repeat", "end", "include"});  // read by the expansion
  return out;
}

}  // namespace qvsim
