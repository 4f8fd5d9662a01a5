/*
 * Gathers samples, markers and failures while scenarios run and turns them into one HTML page
 * whose data is embedded as JSON. on_scenario_start resets the running state, cycles and checks
 * feed series_ and markers_, and close_chart moves both into a chart of running_. on_scenario_end
 * files the finished section in sections_, which write serialises. merge instead takes finished
 * pages, cuts the JSON back out of each and joins the scenarios. Both paths end in write_page,
 * whose escaping of the data is what lets merge find where it ends.
 */
#include "html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "console_report.h"
#include "coverage_section.h"
#include "page_assets.h"
#include "scenario.h"
#include "text.h"
#include "utf8_text.h"
#include "values.h"
#include "whole_file.h"

namespace qvsim {

namespace {

constexpr size_t kDefaultSignals = 12;  // a scenario's own choice, at most

// What a scenario writes and checks, in the order it names them.
std::vector<const Variable*> scenario_signals(const Scenario& s) {
  std::vector<const Variable*> out;
  // Drops null, a variable already listed, and whatever follows the twelfth distinct one, so a
  // signal's place is that of its first mention.
  auto add = [&](const Variable* v) {
    if (v && out.size() < kDefaultSignals && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  };
  for (const Command& c : s.commands) {
    switch (c.kind) {
      case Command::Set:
      case Command::Force:
      case Command::Ramp: add(c.var); break;
      case Command::Expect:
      case Command::Wait:
      case Command::Hold:
        for (const Variable* v : c.condition.variables()) add(v);
        break;
      case Command::Play:
        if (c.table)
          for (const Variable* v : c.table->columns) add(v);
        break;
      default: break;
    }
  }
  return out;
}

const char* outcome_class(Outcome o) {
  switch (o) {
    case Outcome::Passed: return "passed";
    case Outcome::Failed: return "failed";
    case Outcome::Halted: return "halted";
    case Outcome::NothingChecked: return "nothing";
    case Outcome::Interrupted: return "interrupted";
  }
  // Reached only by a value outside the enumeration, which is then shown as a failure.
  return "failed";
}

// The shortest text of a value, read back as a number: a REAL's float as a
// person reads it, BOOL as 0 and 1, TIME in seconds.
double chart_number(const Value& v) {
  const std::string text = format_number(v);
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // Text left over after the number, or an infinite result, gives NAN: "12.5" is 12.5, but "12.5
  // s" would be NAN. write stores NAN as null.
  return end && *end == '\0' && std::isfinite(d) ? d : NAN;
}

}  // namespace

const std::vector<double>& HtmlReport::sample() {
  // One buffer serves scenarios with different signal counts. Entry k belongs to signals[k], and
  // the next call overwrites the values behind the returned reference.
  sample_.resize(running_.signals.size());
  for (size_t k = 0; k < sample_.size(); ++k) sample_[k] = chart_number(module_.read(*running_.signals[k]));
  return sample_;
}

void HtmlReport::on_scenario_start(const Scenario& s) {
  running_ = Section{};
  // Must come before series_ is rebuilt, because the number of signals is the width of its rows.
  running_.signals = chosen_.empty() ? scenario_signals(s) : chosen_;
  series_ = BoundedSeries(running_.signals.size(), kBuckets);
  markers_.clear();
  title_ = path_ = s.path;
  segment_ = 1;
  started_ = std::chrono::steady_clock::now();
}

// Chart times are simulated seconds: 1500000000 ns becomes 1.5.
void HtmlReport::on_cycle_end(const Where& w) { series_.add(static_cast<double>(w.time_ns) / 1e9, sample()); }

void HtmlReport::on_check(const CheckEvent& e) {
  const double t = static_cast<double>(e.where.time_ns) / 1e9;
  const std::string place = e.command ? e.command->where() : std::to_string(e.where.line);
  // Uses the same t as the marker below, so the pinned row and the marker fall on the same point
  // of the time axis.
  series_.pin(t, sample());
  markers_.push_back({t, e.passed ? "pass" : "fail", place, e.passed ? e.text : e.message});
  // The current chart is not in charts yet, so the size is the index it will get: with two
  // segments closed, a failure now records 2, the third chart.
  if (!e.passed) running_.failures.push_back({place, e.message, t, running_.charts.size()});
}

void HtmlReport::mark(const Where& w, const char* kind, const std::string& text) {
  // Without a scenario the place is the bare line number.
  const std::string place = w.scenario ? w.scenario->path + ":" + std::to_string(w.line) : std::to_string(w.line);
  markers_.push_back({static_cast<double>(w.time_ns) / 1e9, kind, place, text});
}

void HtmlReport::close_chart() {
  // Takes title_, the rows and the markers as they stand, so whatever belongs to this chart must
  // be set before the call. The clears below then start the next segment empty; markers_ needs one
  // because it was moved from.
  running_.charts.push_back({title_, series_.rows(), std::move(markers_)});
  series_.clear();
  markers_.clear();
}

void HtmlReport::on_restore(const Where&) {
  // Closing comes first so that the finished chart keeps its own title. The first chart has the
  // plain path, and the first restore names the next one segment 2.
  close_chart();
  title_ = path_ + " (segment " + std::to_string(++segment_) + ", after a restore)";
}

void HtmlReport::on_scenario_end(const ScenarioResult& r) {
  // The marker and the title's suffix must both precede close_chart, or they would miss the last
  // chart. Passed and failed scenarios get no marker here; their note still reaches the page
  // through the result.
  if (r.outcome != Outcome::Passed && r.outcome != Outcome::Failed && !r.note.empty())
    markers_.push_back({static_cast<double>(r.time_ns) / 1e9, "note", r.path, std::string(outcome_word(r.outcome)) + ": " + r.note});
  if (r.outcome == Outcome::Interrupted) title_ += " (incomplete: interrupted)";
  close_chart();
  running_.result = r;
  running_.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  sections_.push_back(std::move(running_));
  // The section was moved from, so it is replaced by a fresh one.
  running_ = Section{};
}

namespace {

// write_page emits this text and merge searches for it, so the two must stay identical: a page
// that opens its data in another way is rejected by merge.
constexpr std::string_view kDataStart = "<script type=\"application/json\" id=\"qv-data\">";

// Declared early because merge and write call it ahead of its definition, which sits in a later
// block of the same unnamed namespace.
bool write_page(nlohmann::json run, const nlohmann::json& scenarios, const std::string& path, std::string& error,
                const std::string& sections);

nlohmann::json run_json(const RunIdentity& r) {
  // merge overwrites command_line, shard and started by these key names.
  return {{"command_line", r.command_line}, {"shard", r.shard},
          {"program", r.program},           {"module_version", r.module_version},
          {"module", r.module_path},        {"module_sha256", r.module_sha256},
          {"map", r.map_path},              {"qvsim_version", r.qvsim_version},
          {"started", r.started},           {"host", r.host}};
}

}  // namespace

// Rendered at once, so the report need not outlive the call; a second call replaces the first
// section.
void HtmlReport::show_coverage(const CoverageReport& r) { coverage_ = coverage_section(r); }

bool HtmlReport::merge(const std::vector<std::string>& pages, const std::string& path, std::string& error,
                       const CoverageReport* coverage, const std::string& section) {
  nlohmann::json scenarios = nlohmann::json::array();
  nlohmann::json run;
  for (const std::string& page : pages) {
    const size_t from = page.find(kDataStart);
    // The first closing script tag ends the data, since write_page leaves no "<" inside it. When
    // the start is not found, npos carries through and the parse is skipped.
    const size_t to = from == std::string::npos ? from : page.find("</script>", from);
    // Parsing is told not to throw: bad JSON gives a discarded value, which is not an object and
    // so fails the same check as a page without data.
    const auto data = to == std::string::npos
                          ? nlohmann::json()
                          : nlohmann::json::parse(page.substr(from + kDataStart.size(), to - from - kDataStart.size()),
                                                  nullptr, false);
    // One bad page fails the whole merge, before anything is written.
    if (!data.is_object() || !data.contains("scenarios")) {
      error = "a worker's report is missing or damaged";
      return false;
    }
    for (const auto& s : data["scenarios"]) scenarios.push_back(s);
    // The module as the first worker found it; the run's own command line.
    if (run.is_null() && data.contains("run")) run = data["run"];
  }
  // With no pages, or none that names a run, an empty identity supplies the object that the next
  // lines fill.
  if (!run.is_object()) run = run_json({});
  run["command_line"] = noted_command_line();
  run["shard"] = noted_shard();
  run["started"] = run_started_utc();
  return write_page(run, scenarios, path, error, section + (coverage ? coverage_section(*coverage) : ""));
}

bool HtmlReport::write(const std::string& path, std::string& error) const {
  using nlohmann::json;
  json scenarios = json::array();
  // Holds ended scenarios only; one still in running_ is not written.
  for (const Section& s : sections_) {
    const ScenarioResult& r = s.result;
    json signals = json::array();
    for (const Variable* v : s.signals) {
      json signal = {{"name", v->name}, {"type", type_name(v->type)}, {"unit", unit_of(*v)}, {"meaning", v->meaning}};
      // A block's status byte: what each bit means, as the console decodes it.
      const BlockInstance* b = map_ && v->type == VarType::Byte && map_->local_name(*v) == "STATUS" ? map_->block_of(*v) : nullptr;
      // Without a map, a block or known bits, the signal has no "bits" key at all.
      if (const auto* bits = b ? map_->status_bits(b->record) : nullptr) {
        json decoded = json::array();
        // Only the low eight bits are kept: 0x0102 would be written as 2.
        for (const StatusBit& bit : *bits) decoded.push_back({{"bit", bit.bit & 0xFFu}, {"meaning", bit.meaning}});
        signal["bits"] = std::move(decoded);
      }
      signals.push_back(std::move(signal));
    }
    json charts = json::array();
    for (const Chart& c : s.charts) {
      // Column-wise, as the chart library takes them: times, then one array per signal.
      json data = json::array();
      json times = json::array();
      for (const auto& row : c.rows) times.push_back(row.time_s);
      data.push_back(std::move(times));
      // Entry 0 is the times, so signal k lands in entry k + 1. A chart without rows still gets
      // one empty array per signal.
      for (size_t k = 0; k < s.signals.size(); ++k) {
        json column = json::array();
        // JSON has no NaN or infinity, so such a sample becomes null and the columns keep equal
        // length.
        for (const auto& row : c.rows) column.push_back(std::isfinite(row.values[k]) ? json(row.values[k]) : json(nullptr));
        data.push_back(std::move(column));
      }
      json markers = json::array();
      for (const Marker& m : c.markers)
        markers.push_back({{"t", m.time_s}, {"kind", m.kind}, {"place", m.place}, {"text", m.text}});
      charts.push_back({{"title", c.title}, {"data", std::move(data)}, {"markers", std::move(markers)}});
    }
    // Each failure's chart is an index into the charts array above, so the charts must stay in the
    // order they were closed.
    json failures = json::array();
    for (const Failure& f : s.failures)
      failures.push_back({{"place", f.place}, {"message", f.message}, {"t", f.time_s}, {"chart", f.chart}});
    json errors = json::array();
    for (const auto& [number, count] : r.errors) errors.push_back({{"number", number}, {"count", count}});
    // "failed" is the result's count, while "failures" is the list of recorded failures with their
    // places.
    scenarios.push_back({{"path", r.path},
                         {"result", outcome_word(r.outcome)},
                         {"class", outcome_class(r.outcome)},
                         {"expectations", r.expectations},
                         {"failed", r.failures},
                         {"cycles", r.cycles},
                         {"simulated", format_seconds(r.time_ns)},
                         {"wall_s", s.wall_s},
                         {"note", r.note},
                         {"errors", std::move(errors)},
                         {"failures", std::move(failures)},
                         {"signals", std::move(signals)},
                         {"charts", std::move(charts)}});
  }
  return write_page(run_json(run_), scenarios, path, error, section_ + coverage_);
}

namespace {

bool write_page(nlohmann::json run, const nlohmann::json& scenarios, const std::string& path, std::string& error,
                const std::string& sections) {
  nlohmann::json page_data{{"generator", "qvsim"}, {"run", std::move(run)}, {"scenarios", scenarios}};
  // File names and echo text may hold bytes that are not UTF-8: U+FFFD in
  // their place, and said so, rather than no page.
  utf8_strings(page_data);
  // The replace handler matters here: the default one throws on bytes that are not UTF-8. An
  // indent of -1 keeps the data on one line.
  const std::string data = page_data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Inside a script element no "</" may appear: "<" is only ever in strings,
  // where its escape means the same.
  std::string safe;
  safe.reserve(data.size());
  // A JSON parser turns the escape back into "<", so merge needs no unescaping of its own.
  for (char ch : data) safe += ch == '<' ? std::string("\\u003c") : std::string(1, ch);

  std::string page;
  page.reserve(safe.size() + report_assets::total_size() + 1024);
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          "<meta name=\"generator\" content=\"qvsim\">\n<title>qvsim report</title>\n<style>\n";
  page += report_assets::chart_css();
  page += "\n";
  page += report_assets::page_css();
  page += "</style>\n</head>\n<body>\n<noscript>This report draws its charts with JavaScript.</noscript>\n";
  page += kDataStart;
  page += safe;
  page += "</script>\n<script>\n/*\n";
  // The licence sits inside a block comment, so its text must not contain the characters that end
  // one.
  page += report_assets::chart_licence();
  page += "*/\n";
  // Embedded as it is, unlike the data: a closing script tag within the library would end the
  // element early. It precedes the page's script, which draws with it.
  page += report_assets::chart_js();
  page += "\n</script>\n<script>\n";
  page += report_assets::page_js();
  page += "\n</script>\n";
  page += sections;  // after the script: below what it draws (the requirements, then the coverage)
  page += "</body>\n</html>\n";
  return write_whole_file(path, page, "report", error);
}

}  // namespace

}  // namespace qvsim
