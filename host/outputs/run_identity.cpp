#include "run_identity.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "loaded_module.h"
#include "sha256.h"

namespace qvsim {

namespace {

struct Noted {
  std::vector<std::string> arguments;
  std::chrono::system_clock::time_point started = std::chrono::system_clock::now();
};

Noted& noted() {
  static Noted n;
  return n;
}

// An argument as a POSIX shell reads it back.
std::string shell_word(const std::string& a) {
  if (!a.empty() && a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./:=,+@%") ==
                        std::string::npos)
    return a;
  std::string out = "'";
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
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == "--shard") return a[i + 1];
  return "";
}

std::string run_started_utc() { return utc_text(noted().started); }

std::string utc_text(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
#if defined(_WIN32)
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

std::string host_name() {
#if defined(_WIN32)
  const char* name = std::getenv("COMPUTERNAME");
  return name && *name ? name : "unknown";
#else
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
#endif
}

RunIdentity identify_run(const LoadedModule& module, const std::string& module_path, std::string map_path) {
  if (map_path.empty()) map_path = std::filesystem::path(module_path).replace_extension(".vars").string();
  RunIdentity id;
  id.command_line = noted_command_line();
  id.shard = noted_shard();
  const EpdbEntry* e = module.entry();
  id.program = e && e->instanceName ? e->instanceName : "?";
  id.module_version = module.version_text();
  id.module_path = module_path;
  std::string error;
  id.module_sha256 = sha256_of_file(module_path, error).value_or("");
  id.map_path = map_path;
  id.qvsim_version = QVSIM_VERSION;
  id.started = run_started_utc();
  id.host = host_name();
  return id;
}

}  // namespace qvsim
