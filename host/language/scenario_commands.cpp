// One scenario command from its words: every command of the language and
// its refusals.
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

std::optional<Command> FileReader::parse_command(const Line& l) {
  const auto& w = l.words;
  Command c;
  c.file = l.file;
  c.line = l.line;
  c.origin = l.origin;
  for (size_t k = 0; k < w.size(); ++k) c.text += (k ? " " : "") + w[k];
  const std::string& verb = w[0];
  if (verb == "set" || verb == "force") {
    c.kind = verb == "set" ? Command::Set : Command::Force;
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
      if (stop + 2 != w.size()) {
        fail(l, std::string("write: ") + verb + " CONDITION " + w[stop] + " DURATION");
        return std::nullopt;
      }
      const auto d = duration(l, w[stop + 1]);
      if (!d) return std::nullopt;
      c.duration_ns = *d;
      return c;
    }
    if (stop + 4 != w.size() || w[stop + 2] != "and") {
      fail(l, "write: wait CONDITION between A and B");
      return std::nullopt;
    }
    const auto a = duration(l, w[stop + 1]);
    const auto b = duration(l, w[stop + 3]);
    if (!a || !b) return std::nullopt;
    if (*a > *b) {
      fail(l, "the window " + w[stop + 1] + " to " + w[stop + 3] + " ends before it starts");
      return std::nullopt;
    }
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
    if (*ns < 1'000'000) {
      fail(l, "a cycle period of " + w[1] + " is too short: the period is at least 1ms");
      return std::nullopt;
    }
    c.duration_ns = *ns;
    return c;
  }
  if (verb == "echo") {
    c.kind = Command::Echo;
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
    auto table = read_table(l, path);
    if (!table) return std::nullopt;
    c.table = std::move(table);
    return c;
  }
  fail(l, "unknown command '" + verb.substr(0, 64) +
              "' (set, force, release, run, expect, wait, hold, ramp, play, repeat, include, init, period, clock, "
              "snapshot, restore, echo)");
  return std::nullopt;
}

std::optional<Command> FileReader::expect_errors(const Line& l, Command& c) {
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
  if (w.size() == i + 2)
    for (auto [text, op] : kOps)
      if (w[i] == text) c.op = op, op_ok = true;
  uint64_t count = 0;
  const bool count_ok = op_ok && (w[i + 1] == "0" || parse_count(w[i + 1], count));
  if (!op_ok || !count_ok) {
    fail(l, "write: expect errors OP COUNT, or expect errors NUMBER OP COUNT (expect errors 140 == 1)");
    return std::nullopt;
  }
  c.count = static_cast<uint32_t>(count);
  return c;
}

}  // namespace qvsim::reading
