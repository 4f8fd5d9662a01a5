/*
 * Takes a run's output files through three steps that must come in order. Before the run, paths
 * are tried and the trace is opened, so that an unwritable file is refused before any cycle is
 * spent. Then the collectors that listen to the run are made and subscribed to the dispatcher. At
 * the end the files are written, where one failure does not keep the others from being tried.
 * RunFiles owns the collectors and carries what the first step found, such as the summary's path
 * and whether the state file was newly made, to the last.
 */
#include "run_files.h"

#include <filesystem>
#include <initializer_list>

#include "cli_common.h"
#include "dynamic_library.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"
#include "run_identity.h"
#include "run_requirements.h"
#include "values.h"
#include "whole_file.h"

namespace qvsim::cli {

namespace {

// What the run record says the run was made of.
RunSetting record_setting(const RunParts& run) {
  const RunOptions& o = run.options;
  // The values go in by position, so their order matters. The map path starts as the module's with
  // .vars as its extension (a/code.so gives a/code.vars) and is replaced below if --map was given.
  // Coverage counts as an open gate here, even without --gate-open. The period must have been
  // parsed by now: it is dereferenced unchecked.
  RunSetting setting{o.module_path, std::filesystem::path(o.module_path).replace_extension(".vars").string(),
                     run.module.version_text(), run.module.program_name(), {}, *run.settings.period_ns,
                     run.settings.clock_start, o.gate_open || !o.coverage.empty(), o.load_state, o.break_at,
                     o.break_cycles, o.breakpoints, o.shard};
  if (!o.map_path.empty()) setting.map_path = o.map_path;
  // The address of one function from each library serves to find the file that library was loaded
  // from.
  setting.platform_libraries = {qvloader::path_of_library_holding(reinterpret_cast<const void*>(&qvbif_clock_set)),
                                qvloader::path_of_library_holding(reinterpret_cast<const void*>(&qvoos_set_sink))};
  return setting;
}

// --save-state: the state at the end of the scenario; an interrupted run
// saves none and removes the file its check made. False after saying why
// the state could not be saved.
bool save_state(const RunParts& run, const RunFiles& files, const Runner& runner, bool interrupted) {
  const std::string& path = run.options.save_state;
  // An empty path means no state was asked for, and neither branch runs.
  if (!path.empty() && !interrupted) {
    std::string why;
    const auto state = runner.capture(why);
    if (!state || !write_state(path, *state, run.identity, why)) {
      std::fprintf(stderr, "qvsim: cannot save the state: %s\n", why.c_str());
      return false;
    }
  } else if (!path.empty() && files.state_created) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // made empty by the check, and never written
  }
  return true;
}

// The coverage's JSON and summary, then its exports; prints the summary's
// first line (and its MC/DC line) to out. False after saying what could not
// be written.
bool write_coverage(const RunParts& run, const RunFiles& files, Coverage& coverage, std::FILE* out) {
  const RunOptions& o = run.options;
  const RunIdentity identity = identify_run(run.module, o.module_path, o.map_path);
  coverage.name_module(identity.program, identity.module_version, identity.module_sha256);
  coverage.add_scenarios(o.files);
  std::string error;
  const std::string summary = coverage.summary();
  // The summary is not tried once the JSON has failed, so error still holds the reason that is
  // printed.
  bool ok = write_whole_file(o.coverage, coverage.json(), "coverage report", error) &&
            write_whole_file(files.coverage_text, summary, "coverage summary", error);
  if (!ok) std::fprintf(stderr, "qvsim: %s\n", error.c_str());
  // The lines go to the console whether or not the files were written: the counts are valid either
  // way.
  print_coverage_lines(summary, files.coverage_text, out);
  // The call stands before ok, so the exports are tried even after the report failed, and the
  // failure is still returned.
  if (files.exports.asked()) ok = write_coverage_exports(files.exports, coverage.report(), identity) && ok;
  return ok;
}

}  // namespace

// The first file refused ends the checks. The trace is opened for good here, while the other paths
// are only tried and are written by write_run_files.
bool open_run_files(const RunParts& run, RunFiles& files) {
  const RunOptions& o = run.options;
  std::string error;
  if (!o.trace.empty()) {
    files.trace = std::make_unique<CsvTrace>(run.module, run.settings.signals);
    if (!files.trace->open(o.trace, error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      return false;
    }
  }
  // cov/all.json gives cov/all.txt. It is set before the loop below because that loop checks this
  // path too.
  files.coverage_text = o.coverage.empty() ? "" : std::filesystem::path(o.coverage).replace_extension(".txt").string();
  for (const std::string* f :
       std::initializer_list<const std::string*>{&o.record, &o.junit, &o.coverage, &files.coverage_text, &o.svg, &o.report}) {
    if (!f->empty() && !can_create(*f)) {
      std::fprintf(stderr, "qvsim: cannot write %s\n", f->c_str());
      return false;
    }
  }
  // Checked apart from the others because an existing state must survive until a new one replaces
  // it. state_created remembers that the check made the file, so that save_state can remove it
  // after an interrupt.
  if (!o.save_state.empty() && !can_write_later(o.save_state, files.state_created)) {
    std::fprintf(stderr, "qvsim: cannot write the state %s\n", o.save_state.c_str());
    return false;
  }
  files.exports.cobertura = o.cobertura;
  files.exports.lcov = o.lcov;
  const std::string map_path =
      o.map_path.empty() ? std::filesystem::path(o.module_path).replace_extension(".vars").string() : o.map_path;
  if (!prepare_coverage_exports(files.exports, run.map, map_path)) return false;
  if (!o.svg.empty()) files.svg = std::make_unique<SvgChart>(run.module, run.settings.signals);
  if (!o.report.empty())
    files.report = std::make_unique<HtmlReport>(run.module, run.settings.signals, &run.map,
                                                identify_run(run.module, o.module_path, o.map_path));
  return true;
}

// The dispatcher gets bare pointers to objects that files owns, so files must outlive the reports
// sent through it.
void subscribe_run_files(const RunParts& run, RunFiles& files, Dispatcher& dispatcher) {
  const RunOptions& o = run.options;
  if (!o.junit.empty()) {
    files.junit = std::make_unique<JunitReport>(identify_run(run.module, o.module_path, o.map_path));
    dispatcher.subscribe(files.junit.get());
  }
  if (!o.record.empty()) {
    files.record = std::make_unique<RunRecord>(record_setting(run));
    dispatcher.subscribe(files.record.get());
  }
  if (!o.coverage.empty()) {
    files.coverage = std::make_unique<Coverage>(run.module, run.map, o.mcdc);
    dispatcher.subscribe(files.coverage.get());
  }
  if (files.requirements) dispatcher.subscribe(files.requirements.get());
}

// The order matters. The requirements are finished first because they are handed the page and the
// JUnit report, which must not be written yet; the page then takes in the coverage before it is
// written too.
bool write_run_files(const RunParts& run, RunFiles& files, const Runner& runner,
                     const volatile std::sig_atomic_t& interrupted, std::FILE* out) {
  const RunOptions& o = run.options;
  bool ok = true;
  std::string error;
  // A file not written: its error said, and counted.
  auto tally = [&](bool written) {
    if (!written) std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    ok = ok && written;
  };
  // Assigned rather than combined with ok: nothing has failed before this step.
  if (files.requirements)
    ok = finish_requirements(o, identify_run(run.module, o.module_path, o.map_path), *files.requirements,
                             files.report.get(), files.junit.get(), out);
  // The mark must go in before close ends the file. An interrupt may come before any scenario is
  // known, hence the "?" in place of a path.
  if (files.trace && interrupted) {
    const Where& w = runner.where();
    files.trace->mark_incomplete("the run was interrupted at " + (w.scenario ? w.scenario->path : std::string("?")) +
                                 ":" + std::to_string(w.line) + ", t = " + format_seconds(w.time_ns));
  }
  if (files.trace) tally(files.trace->close(error));
  if (files.svg) tally(files.svg->write(o.svg, error));
  if (files.report && files.coverage) files.report->show_coverage(files.coverage->report());
  if (files.report) tally(files.report->write(o.report, error));
  // write_coverage and save_state print their own reasons, so they bypass tally, which would print
  // error as another file left it.
  if (files.coverage && !write_coverage(run, files, *files.coverage, out)) ok = false;
  if (!save_state(run, files, runner, interrupted != 0)) ok = false;
  if (files.junit) tally(files.junit->write(o.junit, error));
  if (files.record) tally(files.record->write(o.record, error));
  return ok;
}

void print_coverage_lines(const std::string& summary, const std::string& summary_path, std::FILE* out) {
  std::fprintf(out, "%s, in %s\n", summary.substr(0, summary.find('\n')).c_str(), summary_path.c_str());
  // The newline in the search text keeps a match to the start of a line, and + 1 steps over it. In
  // "A\nMC/DC: 3\n" it is found at 1 and the next newline at 10, so 10 - 1 - 1 = 8 characters are
  // taken from 2. If no newline follows, the length is huge and substr stops at the end.
  if (const size_t mcdc = summary.find("\nMC/DC: "); mcdc != std::string::npos)
    std::fprintf(out, "%s\n", summary.substr(mcdc + 1, summary.find('\n', mcdc + 1) - mcdc - 1).c_str());
}

// The exports' paths must have been set by open_run_files, in the process that merges the reports.
bool export_merged_coverage(const RunParts& run, const RunFiles& files, const CoverageReport* report) {
  if (report) {
    const RunOptions& o = run.options;
    return write_coverage_exports(files.exports, *report, identify_run(run.module, o.module_path, o.map_path));
  }
  std::error_code ec;  // no coverage: the exports the check made empty go too
  for (const std::string* f : {&files.exports.cobertura, &files.exports.lcov})
    if (!f->empty()) std::filesystem::remove(*f, ec);
  return false;
}

}  // namespace qvsim::cli
