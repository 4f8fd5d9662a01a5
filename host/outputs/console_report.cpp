/*
 * Turns events into lines on out_ as they arrive and counts scenarios by outcome. on_scenario_end
 * raises the counters that print_summary reads, so the summary belongs after the last scenario.
 */
#include "console_report.h"

#include "scenario.h"
#include "values.h"

namespace qvsim {

const char* outcome_word(Outcome o) {
  switch (o) {
    case Outcome::Passed: return "PASS";
    case Outcome::Failed: return "FAIL";
    case Outcome::Halted: return "HALTED";
    case Outcome::NothingChecked: return "CHECKED NOTHING";
    case Outcome::Interrupted: return "INTERRUPTED";
  }
  // Reached by a value with no case above; without a default label, compilers can warn about an
  // enumerator left out.
  return "?";
}

namespace {
std::string at(const Where& w) {
  return (w.scenario ? w.scenario->path : std::string("?")) + ":" + std::to_string(w.line);
}
std::string when(const Where& w) {
  return "t = " + format_seconds(w.time_ns) + ", cycle " + std::to_string(w.cycle);
}
}  // namespace

void ConsoleReport::on_check(const CheckEvent& e) {
  // Checks report at the line of the file they were written in.
  const Command* c = e.command;
  // A check without a command falls back to the event's own place and has no origin to append.
  const std::string place = c ? c->where() : at(e.where);
  const std::string origin = c ? c->origin : "";
  // A failure is printed whatever its message, with time and cycle; a pass is printed only when it
  // has something to say.
  if (!e.passed) std::fprintf(out_, "%s: %s (%s)%s\n", place.c_str(), e.message.c_str(), when(e.where).c_str(), origin.c_str());
  else if (!e.message.empty()) std::fprintf(out_, "%s: %s%s\n", place.c_str(), e.message.c_str(), origin.c_str());
}

void ConsoleReport::on_echo(const Where& w, const std::string& text) {
  std::fprintf(out_, "%s: %s (t = %s)\n", at(w).c_str(), text.c_str(), format_seconds(w.time_ns).c_str());
}

void ConsoleReport::on_note(const Where& w, const std::string& text) {
  std::fprintf(out_, "%s: note: %s (t = %s)\n", at(w).c_str(), text.c_str(), format_seconds(w.time_ns).c_str());
}

void ConsoleReport::on_scenario_end(const ScenarioResult& r) {
  switch (r.outcome) {
    case Outcome::Passed: ++passed_; break;
    case Outcome::Failed: ++failed_; break;
    case Outcome::Halted: ++halted_; break;
    case Outcome::NothingChecked: ++empty_; break;
    case Outcome::Interrupted: ++interrupted_; break;
  }
  std::fprintf(out_, "%s %s: %u expectations, %u failed, %llu cycles, %s simulated%s%s\n", outcome_word(r.outcome),
               r.path.c_str(), r.expectations, r.failures, static_cast<unsigned long long>(r.cycles),
               format_seconds(r.time_ns).c_str(), r.note.empty() ? "" : "; ", r.note.c_str());
}

void ConsoleReport::print_summary() const {
  std::string extra;
  // These three appear only when not zero: 3 passed and 1 halted give "3 passed, 0 failed, 1
  // halted".
  if (halted_) extra += ", " + std::to_string(halted_) + " halted";
  if (empty_) extra += ", " + std::to_string(empty_) + " checked nothing";
  if (interrupted_) extra += ", " + std::to_string(interrupted_) + " interrupted";
  std::fprintf(out_, "%u passed, %u failed%s\n", passed_, failed_, extra.c_str());
}

}  // namespace qvsim
