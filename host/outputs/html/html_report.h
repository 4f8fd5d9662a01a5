// --report: the run as one self-contained HTML page a person opens from a
// file, offline: a summary table, every failure with its file:line, and per
// scenario an interactive chart (the charting library and the page's script
// are embedded when the file is written). The chart shows the chosen signals
// or, without --signals, the variables the scenario writes and checks; their
// series are bounded, with the exact values wherever an expectation was
// checked, so that a week's run gives a page the size of an hour's.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "bounded_series.h"
#include "coverage.h"
#include "events.h"
#include "loaded_module.h"
#include "run_identity.h"
#include "variable_map.h"

namespace qvsim {

class HtmlReport : public Listener {
 public:
  // signals empty: each scenario charts what it writes and checks. With the
  // map a status byte's legend decodes its bits; run names the run in the
  // page's header.
  HtmlReport(const LoadedModule& module, std::vector<const Variable*> signals, const VariableMap* map = nullptr,
             RunIdentity run = {})
      : module_(module), chosen_(std::move(signals)), map_(map), run_(std::move(run)) {}

  void on_scenario_start(const Scenario& s) override;
  void on_cycle_end(const Where& w) override;
  void on_check(const CheckEvent& e) override;
  void on_echo(const Where& w, const std::string& text) override { mark(w, "echo", text); }
  void on_note(const Where& w, const std::string& text) override { mark(w, "note", text); }
  void on_restore(const Where& w) override;
  void on_scenario_end(const ScenarioResult& r) override;
  // The run's coverage, shown in a section of its own (coverage_section.cpp).
  void show_coverage(const CoverageReport& r);
  // Writes the page; false with a message on failure.
  bool write(const std::string& path, std::string& error) const;
  // One page of the scenarios of several (the workers' of -j), in order,
  // named as this process's run; with their merged coverage when given,
  // and a section of the run's own (see add_section).
  static bool merge(const std::vector<std::string>& pages, const std::string& path, std::string& error,
                    const CoverageReport* coverage = nullptr, const std::string& section = "");
  // A section of the run's own written after the scenarios' (the
  // requirements', requirements_section.h), as HTML.
  void add_section(std::string html) { section_ = std::move(html); }

  // Per chart: every sample up to 8000 cycles (4000 buckets of one, then of
  // two), beyond that at most 8000 rows, and the checks.
  static constexpr size_t kBuckets = 2000;

 private:
  struct Marker {
    double time_s;
    std::string kind;  // "pass", "fail", "echo", "note"
    std::string place; // file:line
    std::string text;
  };
  struct Chart {
    std::string title;
    std::vector<BoundedSeries::Row> rows;
    std::vector<Marker> markers;
  };
  struct Failure {
    std::string place, message;
    double time_s;
    size_t chart;  // the segment it happened in
  };
  struct Section {
    ScenarioResult result;
    double wall_s = 0;
    std::vector<const Variable*> signals;
    std::vector<Chart> charts;
    std::vector<Failure> failures;
  };
  const std::vector<double>& sample();  // the signals now, in sample_
  void mark(const Where& w, const char* kind, const std::string& text);
  void close_chart();

  const LoadedModule& module_;
  std::vector<const Variable*> chosen_;
  const VariableMap* map_;
  RunIdentity run_;
  std::string coverage_;  // the coverage section's HTML, or empty
  std::vector<Section> sections_;  // finished scenarios
  Section running_;
  BoundedSeries series_{0, kBuckets};
  std::vector<double> sample_;
  std::vector<Marker> markers_;
  std::string title_, path_;
  std::string section_;
  unsigned segment_ = 1;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace qvsim
