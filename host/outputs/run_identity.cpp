/*
 * Keeps the run's arguments and start time in one process-wide record and builds the run's
 * identity from it, together with the module's name, version and hash. note_run_arguments has to
 * come first: until then the command line has no arguments and the shard is empty.
 */
#include "run_identity.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "loaded_module.h"
#include "sha256.h"

namespace qvsim {

namespace {

struct Noted {
  std::vector<std::string> arguments;
  std::chrono::system_clock::time_point started = std::chrono::system_clock::now();
};

// Built on first use, so without a noted run the start time is that of the first call.
Noted& noted() {
  static Noted n;
  return n;
}

// An argument as a POSIX shell reads it back.
std::string shell_word(const std::string& a) {
  // An empty argument is quoted too, as '', or it would vanish from the command line.
  if (!a.empty() && a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./:=,+@%") ==
                        std::string::npos)
    return a;
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens: it's becomes 'it'\''s'.
  for (char c : a) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

void note_run_arguments(int argc, char** argv) {
  Noted& n = noted();
  n.arguments.assign(argv, argv + argc);
  n.started = std::chrono::system_clock::now();
}

std::string noted_command_line() {
  std::string line = "qvsim run";
  for (const std::string& a : noted().arguments) line += " " + shell_word(a);
  return line;
}

std::string noted_shard() {
  const auto& a = noted().arguments;
  // The bound leaves out a last argument with no value after it; the first --shard found wins.
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == "--shard") return a[i + 1];
  return "";
}

std::string run_started_utc() { return utc_text(noted().started); }

std::string utc_text(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Whole seconds, cut toward zero as time_t counts them; then the day and the time of day.
  const sys_seconds second = time_point_cast<seconds>(time);
  // 90061 seconds after the epoch give day 1 and a rest of 3661 seconds: 1970-01-02T01:01:01.
  const sys_days day = floor<days>(second);
  const year_month_day date{day};
  const hh_mm_ss clock{second - day};
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

RunIdentity identify_run(const LoadedModule& module, const std::string& module_path, std::string map_path) {
  // Without a map path, the map is taken to lie beside the module under the same name, with the
  // extension .vars.
  if (map_path.empty()) map_path = std::filesystem::path(module_path).replace_extension(".vars").string();
  RunIdentity id;
  id.command_line = noted_command_line();
  id.shard = noted_shard();
  id.program = module.program_name();
  id.module_version = module.version_text();
  id.module_path = module_path;
  std::string error;
  // A hash that cannot be made leaves the field empty and does not stop the run; the error text is
  // not passed on.
  id.module_sha256 = sha256_of_file(module_path, error).value_or("");
  id.map_path = map_path;
  id.qvsim_version = QVSIM_VERSION;
  id.started = run_started_utc();
  id.host = host_name();
  return id;
}

}  // namespace qvsim
