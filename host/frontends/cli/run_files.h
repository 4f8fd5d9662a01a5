// The files a run writes (trace, chart, page, coverage, saved state, JUnit,
// record): every one refused before anything runs when it cannot be
// written, and written when the run ends, each failure said and counted.
#pragma once

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "coverage.h"
#include "coverage_exports.h"
#include "csv_trace.h"
#include "dispatcher.h"
#include "html_report.h"
#include "junit_report.h"
#include "requirements_matrix.h"
#include "run_options.h"
#include "run_record.h"
#include "runner.h"
#include "svg_chart.h"

namespace qvsim::cli {

struct RunFiles {
  // Made by open_run_files.
  std::unique_ptr<CsvTrace> trace;
  std::unique_ptr<SvgChart> svg;
  std::unique_ptr<HtmlReport> report;
  std::string coverage_text;   // the coverage summary, beside the JSON
  CoverageExports exports;     // --cobertura and --lcov, with the listings they show
  bool state_created = false;  // --save-state's file was made (empty) by the check
  std::unique_ptr<RequirementsMatrix> requirements;  // made by open_requirements (run_requirements.h)
  // Made by subscribe_run_files, when the run starts in this process.
  std::unique_ptr<JunitReport> junit;
  std::unique_ptr<RunRecord> record;
  std::unique_ptr<Coverage> coverage;
};

// Opens the trace, checks that every other file can be written (a saved
// state is kept as it is until the new one is written) and makes the chart
// and the page; false after saying which file cannot be written.
bool open_run_files(const RunParts& run, RunFiles& files);

// Makes the JUnit report, the run record and the coverage the options ask
// for and subscribes them, in that order.
void subscribe_run_files(const RunParts& run, RunFiles& files, Dispatcher& dispatcher);

// Writes every file once the scenarios are done (an interrupted run's trace
// says where it stopped, and no state is saved: interrupted is the flag an
// interrupt sets, read as each file is written), and prints the coverage
// summary's first line to out; false if any could not be written.
bool write_run_files(const RunParts& run, RunFiles& files, const Runner& runner,
                     const volatile std::sig_atomic_t& interrupted, std::FILE* out);

// The console's coverage lines from a summary: its first line with where
// the summary was written, then its MC/DC line if it has one.
void print_coverage_lines(const std::string& summary, const std::string& summary_path, std::FILE* out);

// -j: the exports (--cobertura, --lcov) of the coverage merged from the
// workers' reports; with no report (none could be merged) the export files
// the check made are removed. False when none or not all were written.
bool export_merged_coverage(const RunParts& run, const RunFiles& files, const CoverageReport* report);

}  // namespace qvsim::cli
