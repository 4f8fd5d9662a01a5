/*
 * Writes the results of a run as JUnit XML. The listener calls collect failure texts and
 * requirement ids per scenario and store one case at its end; write turns the cases into testcase
 * elements and sums the totals. merge joins the files of several workers by plain text search
 * rather than an XML parser, so it relies on the exact indentation, attribute form and property
 * names that write and document produce: a change to that layout has to be made in merge too.
 */
#include "junit_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console_report.h"
#include "csv_trace.h"
#include "whole_file.h"
#include "scenario.h"
#include "text.h"
#include "utf8_text.h"
#include "values.h"

namespace qvsim {

namespace {

std::string seconds(double s) {
  char text[32];
  // Fixed notation with six decimals, so 0.25 becomes "0.250000"; snprintf cuts the text at the
  // buffer's size rather than overrun it.
  std::snprintf(text, sizeof text, "%.6f", s);
  return text;
}

struct Totals {
  size_t tests = 0, failures = 0, errors = 0, skipped = 0;
  double wall_s = 0;
};

std::string counts(const Totals& t) {
  // Goes on both the outer element and the suite; merge reads the suite's copy back by these
  // attribute names.
  return "tests=\"" + std::to_string(t.tests) + "\" failures=\"" + std::to_string(t.failures) + "\" errors=\"" +
         std::to_string(t.errors) + "\" skipped=\"" + std::to_string(t.skipped) + "\" time=\"" + seconds(t.wall_s) + "\"";
}

// The property names of the suite, in the order written; merge reads them back.
const std::pair<const char*, std::string RunIdentity::*> kRunProperties[] = {
    {"command line", &RunIdentity::command_line}, {"shard", &RunIdentity::shard},
    {"program", &RunIdentity::program},           {"module version", &RunIdentity::module_version},
    {"module", &RunIdentity::module_path},        {"module sha256", &RunIdentity::module_sha256},
    {"variable map", &RunIdentity::map_path},     {"qvsim version", &RunIdentity::qvsim_version},
};

// The cases are inserted as they are, so they must already be escaped XML, whereas the identity
// and the extra properties are escaped here.
std::string document(const RunIdentity& run, const Totals& t, const std::string& cases,
                     const JunitReport::Properties& extra) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"qvsim\" " + counts(t) + ">\n";
  xml += "  <testsuite name=\"" + xml_text(JunitReport::suite_name(run)) + "\" " + counts(t) + " timestamp=\"" +
         xml_text(run.started) + "\" hostname=\"" + xml_text(run.host) + "\">\n    <properties>\n";
  // An empty field gets no property, and merge then leaves that field empty.
  for (const auto& [name, field] : kRunProperties)
    if (!(run.*field).empty())
      xml += "      <property name=\"" + std::string(name) + "\" value=\"" + xml_text(run.*field) + "\"/>\n";
  for (const auto& [name, value] : extra)
    xml += "      <property name=\"" + xml_text(name) + "\" value=\"" + xml_text(value) + "\"/>\n";
  xml += "    </properties>\n" + cases + "  </testsuite>\n</testsuites>\n";
  return xml;
}

std::string xml_unescape(const std::string& s) {
  static const std::pair<const char*, char> kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // A single pass that never rescans its output: an escaped ampersand followed by "lt;" yields
  // those four characters, not a "<". An ampersand that starts none of the five entities is copied
  // unchanged.
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&')
      for (const auto& [entity, c] : kEntities)
        if (s.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
          out += c;
          i += std::char_traits<char>::length(entity);
          done = true;
          break;
        }
    if (!done) out += s[i++];
  }
  return out;
}

std::string attribute(const std::string& element, const std::string& name) {
  // The leading space keeps "name" from matching inside "classname". The value runs to the next
  // double quote, so quotes within it have to be escaped.
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size(), to = element.find('"', from);
  return to == std::string::npos ? "" : xml_unescape(element.substr(from, to - from));
}

size_t count_of(const std::string& element, const std::string& name) {
  // A missing or non-numeric attribute counts as 0.
  return std::strtoul(attribute(element, name).c_str(), nullptr, 10);
}

}  // namespace

std::string JunitReport::suite_name(const RunIdentity& run) {
  std::string name = "qvsim";
  // Program P and shard S give "qvsim P shard S"; an empty part is left out with its separator.
  if (!run.program.empty()) name += " " + run.program;
  if (!run.shard.empty()) name += " shard " + run.shard;
  return name;
}

void JunitReport::on_scenario_start(const Scenario& s) {
  failures_.clear();
  requirements_.clear();
  // Keeps each id once, in order of first mention, however many commands verify it.
  for (const Command& c : s.commands)
    for (const std::string& id : c.verifies)
      if (std::find(requirements_.begin(), requirements_.end(), id) == requirements_.end()) requirements_.push_back(id);
  started_ = std::chrono::steady_clock::now();
}

void JunitReport::on_check(const CheckEvent& e) {
  if (e.passed) return;
  const std::string place = e.command ? e.command->where() : std::to_string(e.where.line);
  failures_.push_back(place + ": " + e.message + " (t = " + format_seconds(e.where.time_ns) + ")");
}

void JunitReport::on_scenario_end(const ScenarioResult& r) {
  // A steady clock, so setting the system time during a scenario does not distort its duration.
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  cases_.push_back({r, failures_, wall, requirements_});
}

bool JunitReport::write(const std::string& path, std::string& error) const {
  Totals t;
  std::string cases;
  for (const Case& c : cases_) {
    const ScenarioResult& r = c.result;
    ++t.tests;
    // A comparison adds 0 or 1, and no outcome matches more than one of these three lines. A
    // passed scenario shows only in tests.
    t.failures += r.outcome == Outcome::Failed;
    t.errors += r.outcome == Outcome::Halted || r.outcome == Outcome::Interrupted;
    t.skipped += r.outcome == Outcome::NothingChecked;
    t.wall_s += c.wall_s;
    std::string all;
    for (const std::string& f : c.failures) all += f + "\n";
    cases += "    <testcase classname=\"qvsim\" name=\"" + xml_text(r.path) + "\" time=\"" + seconds(c.wall_s) + "\">\n";
    cases += "      <properties>\n";
    cases += "        <property name=\"simulated_s\" value=\"" + exact_seconds(r.time_ns) + "\"/>\n";
    cases += "        <property name=\"cycles\" value=\"" + std::to_string(r.cycles) + "\"/>\n";
    cases += "        <property name=\"expectations\" value=\"" + std::to_string(r.expectations) + "\"/>\n";
    for (const std::string& id : c.requirements)
      cases += "        <property name=\"requirement\" value=\"" + xml_text(id) + "\"/>\n";
    cases += "      </properties>\n";
    switch (r.outcome) {
      case Outcome::Failed:
        // A scenario can fail without a failed check on record; its note then serves as both
        // message and text.
        if (all.empty()) all = r.note + "\n";
        cases += "      <failure message=\"" + xml_text(c.failures.empty() ? r.note : c.failures.front()) +
                 "\" type=\"expectation\">" + xml_text(all) + "</failure>\n";
        break;
      case Outcome::Halted:
      case Outcome::Interrupted:
        // Expectations that failed before the halt or the interruption are
        // in its text: an error never hides a failure.
        cases += "      <error message=\"" + xml_text(std::string(outcome_word(r.outcome)) + ": " + r.note) + "\" type=\"" +
                 (r.outcome == Outcome::Halted ? "halted" : "interrupted") + "\"" +
                 (all.empty() ? "/>\n" : ">" + xml_text(all) + "</error>\n");
        break;
      case Outcome::NothingChecked: cases += "      <skipped message=\"the scenario checks nothing\"/>\n"; break;
      case Outcome::Passed: break;
    }
    // Written for every outcome with a note, even where the note is already in the failure or
    // error message.
    if (!r.note.empty()) cases += "      <system-out>" + xml_text(r.note) + "</system-out>\n";
    cases += "    </testcase>\n";
  }
  return write_whole_file(path, document(run_, t, cases, suite_properties_), "JUnit report", error);
}

bool JunitReport::merge(const std::vector<Part>& parts, const std::string& path, std::string& error,
                        const Properties& suite_properties) {
  RunIdentity run;
  bool named = false;
  Totals t;
  std::string cases;
  for (const Part& p : parts) {
    // The trailing space makes the search skip the outer element, whose name begins the same way.
    const size_t suite = p.xml.find("<testsuite ");
    const size_t from = p.xml.find("    <testcase"), to = p.xml.rfind("</testcase>");
    const bool no_case = suite == std::string::npos || from == std::string::npos || to == std::string::npos;
    // An interrupted worker's cases are kept if it wrote at least one. With any other error, or no
    // case at all, the part counts as one test and one error under its file's name, and nothing of
    // its XML is used.
    if (no_case || (!p.error.empty() && p.type != "interrupted")) {
      ++t.tests, ++t.errors;
      const std::string message = !p.error.empty() ? p.error
                                  : "the worker that ran it wrote no result (exit status " + std::to_string(p.status) + ")";
      cases += "    <testcase classname=\"qvsim\" name=\"" + xml_text(p.file) + "\">\n      <error message=\"" +
               xml_text(message) + "\" type=\"" + xml_text(p.type.empty() ? "no result" : p.type) +
               "\"/>\n    </testcase>\n";
      continue;
    }
    const std::string head = p.xml.substr(suite, p.xml.find('>', suite) - suite);
    // The closing tag has 11 characters and its newline makes 12, so the body ends on a full line.
    const std::string body = p.xml.substr(from, to + 12 - from);
    if (!named) {
      // The module's identity as the first worker found it; the run's own
      // command line, shard and start.
      named = true;
      // Test cases have property elements of their own, so the search stops at the end of the
      // suite's properties or, if that is not found, at the first case. When no property is left,
      // find returns npos, which also ends the loop.
      const size_t end = std::min(p.xml.find("</properties>", suite), from);
      for (size_t at = p.xml.find("<property ", suite); at < end; at = p.xml.find("<property ", at + 1)) {
        const std::string element = p.xml.substr(at, p.xml.find("/>", at) - at);
        // Properties outside the table are ignored here; the merged suite's extra ones come from
        // the suite_properties argument.
        for (const auto& [name, field] : kRunProperties)
          if (attribute(element, "name") == name) run.*field = attribute(element, "value");
      }
      run.host = attribute(head, "hostname");
    }
    // Taken from the suite's own totals, not recounted, so they have to agree with the cases
    // copied below.
    t.tests += count_of(head, "tests");
    t.failures += count_of(head, "failures");
    t.errors += count_of(head, "errors");
    t.skipped += count_of(head, "skipped");
    // Adds up the workers' times, so for workers running in parallel the total can exceed the time
    // that passed.
    t.wall_s += std::strtod(attribute(head, "time").c_str(), nullptr);
    cases += body;
  }
  // Set after the loop so that they replace what the first part supplied.
  run.command_line = noted_command_line();
  run.shard = noted_shard();
  run.started = run_started_utc();
  // These two fall back to this process's values only when no part supplied them.
  if (run.host.empty()) run.host = host_name();
  if (run.qvsim_version.empty()) run.qvsim_version = QVSIM_VERSION;
  return write_whole_file(path, document(run, t, cases, suite_properties), "JUnit report", error);
}

}  // namespace qvsim
