/*
 * Gathers what the run reports into answers. Checks, echoes and notes pile up in one record and
 * traced values in rows, until a take() hands them over and starts afresh.
 */
#include "session_events.h"

#include "scenario.h"
#include "session_values.h"
#include "values.h"

namespace qvsim::session {

namespace {

std::string at(const Where& w) {
  return (w.scenario ? w.scenario->path : std::string("?")) + ":" + std::to_string(w.line);
}

}  // namespace

// As the run command's console prints them.
void RequestEvents::on_check(const CheckEvent& e) {
  const Command* c = e.command;
  const std::string place = c ? c->where() : at(e.where);
  const std::string origin = c ? c->origin : "";
  // One failed check keeps passed false whatever follows, while message is overwritten and ends as
  // the last check's.
  now_.checked = true;
  now_.message = e.message;
  if (!e.passed) {
    now_.passed = false;
    now_.failures.push_back(place + ": " + e.message + " (t = " + format_seconds(e.where.time_ns) + ", cycle " +
                            std::to_string(e.where.cycle) + ")" + origin);
  } else if (!e.message.empty()) {
    now_.lines.push_back(place + ": " + e.message + origin);
  }
}

void RequestEvents::on_echo(const Where& w, const std::string& text) {
  now_.lines.push_back(at(w) + ": " + text + " (t = " + format_seconds(w.time_ns) + ")");
}

void RequestEvents::on_note(const Where& w, const std::string& text) {
  now_.lines.push_back(at(w) + ": note: " + text + " (t = " + format_seconds(w.time_ns) + ")");
}

RequestEvents::Taken RequestEvents::take() {
  Taken out = std::move(now_);
  // A move leaves the flags as they were, so without this reset one failure would mark later
  // requests failed too.
  now_ = Taken{};
  return out;
}

void TraceRows::on_cycle_end(const Where& w) {
  if (signals_.empty()) return;
  // At the bound the oldest rows stay and new ones are only counted.
  if (rows_.size() >= kMaxRows) {
    ++lost_;
    return;
  }
  nlohmann::json row = nlohmann::json::array({w.time_ns, w.cycle});
  for (const Variable* v : signals_) row.push_back(typed(module_.read(*v)));
  rows_.push_back(std::move(row));
}

nlohmann::json TraceRows::take() {
  nlohmann::json out = {{"rows", std::move(rows_)}, {"lost", lost_}};
  // A moved-from json is null; a fresh array keeps "rows" a list even when nothing is traced.
  rows_ = nlohmann::json::array();
  lost_ = 0;
  return out;
}

}  // namespace qvsim::session
