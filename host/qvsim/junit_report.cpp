/*
 * Gathers results while scenarios run and turns them into one XML document at the end. Each start
 * resets the failure list and the clock, failed checks add lines to that list, and each end stores
 * the list with the result as one case. The final write only reads the stored cases, so it belongs
 * after the last scenario has ended. Text is kept raw until then and escaped as it enters the XML.
 */
#include "junit_report.h"

#include <cstdio>

#include "console_report.h"
#include "whole_file.h"
#include "scenario.h"
#include "text.h"
#include "values.h"

namespace qvsim {

void JunitReport::on_scenario_start(const Scenario&) {
  failures_.clear();
  started_ = std::chrono::steady_clock::now();
}

void JunitReport::on_check(const CheckEvent& e) {
  if (e.passed) return;
  // A check that comes from no command has a null pointer here, so the line number of the event
  // stands in for the place.
  const std::string place = e.command ? e.command->where() : std::to_string(e.where.line);
  failures_.push_back(place + ": " + e.message + " (t = " + format_seconds(e.where.time_ns) + ")");
}

void JunitReport::on_scenario_end(const ScenarioResult& r) {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // The case takes its own copy of the failure list, because the next start clears the shared one.
  cases_.push_back({r, failures_, wall});
}

bool JunitReport::write(const std::string& path, std::string& error) const {
  size_t failures = 0, errors = 0, skipped = 0;
  double wall = 0;
  for (const Case& c : cases_) {
    // Each comparison adds 0 or 1. A passed case adds to none of the three, so passes are the
    // total minus these counts.
    failures += c.result.outcome == Outcome::Failed;
    errors += c.result.outcome == Outcome::Halted || c.result.outcome == Outcome::Interrupted;
    skipped += c.result.outcome == Outcome::NothingChecked;
    wall += c.wall_s;
  }
  char head[256];
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::snprintf(head, sizeof head,
                "<testsuites name=\"qvsim\" tests=\"%zu\" failures=\"%zu\" errors=\"%zu\" skipped=\"%zu\" time=\"%.6f\">\n",
                cases_.size(), failures, errors, skipped, wall);
  xml += head;
  // There is one suite, so it repeats the totals of the root element.
  std::snprintf(head, sizeof head,
                "  <testsuite name=\"qvsim\" tests=\"%zu\" failures=\"%zu\" errors=\"%zu\" skipped=\"%zu\" time=\"%.6f\">\n",
                cases_.size(), failures, errors, skipped, wall);
  xml += head;
  for (const Case& c : cases_) {
    const ScenarioResult& r = c.result;
    std::snprintf(head, sizeof head, "%.6f", c.wall_s);
    xml += "    <testcase classname=\"qvsim\" name=\"" + xml_escape(r.path) + "\" time=\"" + head + "\">\n";
    xml += "      <properties>\n";
    xml += "        <property name=\"simulated time\" value=\"" + format_seconds(r.time_ns) + "\"/>\n";
    xml += "        <property name=\"cycles\" value=\"" + std::to_string(r.cycles) + "\"/>\n";
    xml += "        <property name=\"expectations\" value=\"" + std::to_string(r.expectations) + "\"/>\n";
    xml += "      </properties>\n";
    switch (r.outcome) {
      case Outcome::Failed: {
        std::string all;
        for (const std::string& f : c.failures) all += f + "\n";
        // A scenario can fail without a failed check on record; its note then serves as both
        // message and body.
        if (all.empty()) all = r.note + "\n";
        xml += "      <failure message=\"" + xml_escape(c.failures.empty() ? r.note : c.failures.front()) +
               "\" type=\"expectation\">" + xml_escape(all) + "</failure>\n";
        break;
      }
      case Outcome::Halted:
      case Outcome::Interrupted:
        xml += "      <error message=\"" + xml_escape(std::string(outcome_word(r.outcome)) + ": " + r.note) + "\" type=\"" +
               (r.outcome == Outcome::Halted ? "halted" : "interrupted") + "\"/>\n";
        break;
      case Outcome::NothingChecked: xml += "      <skipped message=\"the scenario checks nothing\"/>\n"; break;
      case Outcome::Passed: break;
    }
    if (!r.note.empty()) xml += "      <system-out>" + xml_escape(r.note) + "</system-out>\n";
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return write_whole_file(path, xml, "JUnit report", error);
}

}  // namespace qvsim
