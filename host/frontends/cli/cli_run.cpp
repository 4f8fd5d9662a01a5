// qvsim run: the options read and checked, the module loaded, the scenarios
// read, the files checked; then the run in this process or in workers.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_common.h"
#include "exit_status.h"
#include "run_files.h"
#include "run_options.h"
#include "run_requirements.h"
#include "scenario.h"
#include "serial_run.h"
#include "values.h"

namespace qvsim::cli {

namespace {

// The line a run starts with: the module, its program and the period in force.
std::string run_banner(const RunParts& run) {
  const EpdbEntry* e = run.module.entry();
  const RunSettings& s = run.settings;
  return run.options.module_path + ": program " + run.module.program_name() + ", version " +
         run.module.version_text() + ", " + std::to_string(kTicksPerSecond) + " ticks/s, " +
         std::to_string(e->instanceSize) + " bytes of instance data, cycle period " +
         format_duration(s.start_state ? s.start_state->period_ns : *s.period_ns);
}

}  // namespace

int run(int argc, char** argv) {
  constexpr int kBad = static_cast<int>(ExitStatus::BadInput);
  RunOptions o;
  if (const auto end = read_run_options(argc, argv, o)) return *end;
  // The map and the module last until the process ends, which frees them
  // at once: nothing is torn down piece by piece on the way out.
  static Loaded* const kept = new Loaded;
  Loaded& loaded = *kept;
  if (!load(o.module_path, o.map_path, true, loaded)) return kBad;
  const VariableMap& map = *loaded.map;
  LoadedModule& module = *loaded.module;
  // The identity a saved state carries: only --load-state and --save-state
  // use it, and its layout checksum hashes every name, so it is made for
  // them alone (the other runs hold an empty one).
  const bool uses_state = !o.load_state.empty() || !o.save_state.empty();
  const ModuleIdentity identity = uses_state ? module_identity(module, map) : ModuleIdentity{};
  RunSettings settings;
  const bool settings_ok = read_run_settings(o, map, identity, settings);

  std::vector<Scenario> scenarios;
  std::vector<std::string> errors;
  // Durations are checked against the period that will be in force: with a
  // saved state, the state's (read above, before the scenario).
  const ParseOptions parse{settings.period_ns.value_or(100'000'000), settings.clock_start,
                           settings.start_state ? &*settings.start_state : nullptr};
  for (const std::string& f : o.files)
    if (auto s = parse_scenario(f, map, parse, errors)) scenarios.push_back(std::move(*s));
  for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
  if (!settings_ok || !errors.empty()) return kBad;

  // Outputs that could not be written are refused before anything runs.
  const RunParts parts{o, settings, module, map, identity};
  RunFiles files;
  if (!open_requirements(o, scenarios, files.requirements) || !open_run_files(parts, files)) return kBad;
  const std::string banner = run_banner(parts);
  // Every file and option has been checked: only now do workers start.
  if (o.parallel) {
    ParallelRun p{o.passthrough, o.files, o.job_count, o.junit, o.report, banner, o.coverage, files.coverage_text,
                  o.mcdc, &module, &map, {}};
    if (files.exports.asked())
      p.export_coverage = [&](const CoverageReport* report) { return export_merged_coverage(parts, files, report); };
    p.requirements = files.requirements.get();
    p.traceability = o.traceability;
    if (p.requirements) p.run = identify_run(module, o.module_path, o.map_path);
    return run_parallel(p);
  }
  return run_serially(parts, scenarios, files, banner);
}

}  // namespace qvsim::cli
