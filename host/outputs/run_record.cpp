#include "run_record.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "console_report.h"
#include "run_identity.h"
#include "whole_file.h"
#include "sha256.h"
#include "utf8_text.h"
#include "values.h"

namespace qvsim {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kRecordVersion = 1;

// A file as the record names it: its path and SHA-256; nullopt with the
// reason in error when it cannot be read.
std::optional<Json> file_entry(const std::string& path, std::string& error) {
  const auto digest = sha256_of_file(path, error);
  if (!digest) return std::nullopt;
  Json f;
  f["path"] = path;
  f["sha256"] = *digest;
  return f;
}

// The module with its program and version record, its map, and both
// platform libraries.
bool add_module_files(Json& j, const RunSetting& setting, std::string& error) {
  auto module = file_entry(setting.module_path, error);
  auto map = file_entry(setting.map_path, error);
  if (!module || !map) return false;
  (*module)["program"] = setting.program;
  (*module)["version record"] = setting.module_version;
  j["module"] = *module;
  j["variable map"] = *map;
  Json libraries = Json::array();
  for (const std::string& lib : setting.platform_libraries) {
    auto f = file_entry(lib, error);
    if (!f) return false;
    libraries.push_back(*f);
  }
  j["platform libraries"] = libraries;
  return true;
}

// The settings that decide the results: the cycle period, the clock and
// the gate; where the run started, where it halts, which cycles report
// every element, and which slice of the files it is.
bool add_run_setting(Json& j, const RunSetting& setting, std::string& error) {
  j["cycle period"] = format_duration(setting.period_ns);
  j["clock start ticks"] = setting.clock_start;
  j["gate open"] = setting.gate_open;
  auto given = [](const std::string& text) { return text.empty() ? Json() : Json(text); };
  if (setting.load_state.empty()) {
    j["load state"] = nullptr;
  } else {
    auto state = file_entry(setting.load_state, error);
    if (!state) return false;
    j["load state"] = *state;
  }
  j["break at"] = setting.break_at.empty() ? Json()
                                           : Json{{"target", setting.break_at}, {"cycles", given(setting.break_cycles)}};
  j["breakpoints"] = given(setting.breakpoints);
  j["shard"] = given(setting.shard);
  return true;
}

Json result_entry(const ScenarioResult& r) {
  Json result;
  result["outcome"] = outcome_word(r.outcome);
  result["expectations"] = r.expectations;
  result["failures"] = r.failures;
  result["cycles"] = r.cycles;
  result["simulated time"] = format_seconds(r.time_ns);
  Json errors = Json::object();
  for (const auto& [number, count] : r.errors) errors[std::to_string(number)] = count;
  result["error reports"] = errors;
  if (!r.note.empty()) result["note"] = r.note;
  return result;
}

// A scenario file, every file it included or played (each once), the
// values it forced, and its result.
std::optional<Json> scenario_entry(const Scenario& scenario, const ScenarioResult& r, std::string& error) {
  auto s = file_entry(scenario.path, error);
  if (!s) return std::nullopt;
  Json used = Json::array();
  std::vector<std::string> seen;
  for (const std::string& f : scenario.files) {
    if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;  // included more than once
    seen.push_back(f);
    auto u = file_entry(f, error);
    if (!u) return std::nullopt;
    used.push_back(*u);
  }
  (*s)["included and played"] = used;
  Json forced = Json::array();
  for (const Command& c : scenario.commands)
    if (c.kind == Command::Force) forced.push_back(c.where() + ": " + c.text);
  (*s)["forced"] = forced;
  (*s)["result"] = result_entry(r);
  return s;
}

}  // namespace

void RunRecord::on_scenario_end(const ScenarioResult& r) { entries_.push_back({current_, r}); }

bool RunRecord::write(const std::string& path, std::string& error) const {
  Json j;
  j["format"] = "qvsim run record";
  j["version"] = kRecordVersion;
  j["date"] = utc_text(std::chrono::system_clock::now()) + "Z";
  j["host"] = {{"program", "qvsim"}, {"version", QVSIM_VERSION}};
  if (!add_module_files(j, setting_, error) || !add_run_setting(j, setting_, error)) return false;
  Json scenarios = Json::array();
  for (const Entry& e : entries_) {
    auto s = scenario_entry(*e.scenario, e.result, error);
    if (!s) return false;
    scenarios.push_back(*s);
  }
  j["scenarios"] = scenarios;
  // File names and notes may hold bytes that are not UTF-8: U+FFFD in their place, and said so.
  utf8_strings(j);
  return write_whole_file(path, j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", "run record", error);
}

}  // namespace qvsim
