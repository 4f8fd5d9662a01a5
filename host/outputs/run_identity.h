// What names a run in its reports, so that a page or a JUnit file can be
// told from another of the same campaign: the command line and shard, the
// module (program, version record, SHA-256), the map, qvsim's version, when
// it started (UTC) and on which host.
#pragma once

#include <chrono>
#include <string>

#include "host_name.h"  // the host a run names

namespace qvsim {

class LoadedModule;

struct RunIdentity {
  std::string command_line;  // "qvsim run ...", arguments quoted where a shell needs it
  std::string shard;         // "2/3", or empty
  std::string program, module_version, module_path, module_sha256, map_path;
  std::string qvsim_version, started, host;  // started: ISO 8601, UTC, "2026-12-19T02:54:31"
};

// Records this process's "qvsim run" arguments (those after "run"), once, at
// the start: the reports name the run by them, a -j run's merged ones too.
void note_run_arguments(int argc, char** argv);

// The run as noted, with the module and the map (beside the module when
// map_path is empty); the SHA-256 is empty when the module cannot be read.
RunIdentity identify_run(const LoadedModule& module, const std::string& module_path, std::string map_path);

// The noted command line and shard, for the merge of a -j run's reports.
std::string noted_command_line();
std::string noted_shard();

// A time as ISO 8601, UTC, to the second (no zone letter, as JUnit writes
// it); and the start of the process so.
std::string utc_text(std::chrono::system_clock::time_point time);
std::string run_started_utc();

}  // namespace qvsim
