// qvsim run without -j: the scenarios one after another in this process,
// every listener the options ask for subscribed to one dispatcher.
#pragma once

#include <string>
#include <vector>

#include "run_files.h"
#include "run_options.h"
#include "scenario.h"

namespace qvsim::cli {

// Prints the banner, runs the scenarios until the last or an interrupt,
// writes the run's files and the summary; returns the exit status.
int run_serially(const RunParts& run, const std::vector<Scenario>& scenarios, RunFiles& files, const std::string& banner);

}  // namespace qvsim::cli
