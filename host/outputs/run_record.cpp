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

constexpr int kRecordVersion = 1;

}  // namespace

void RunRecord::on_scenario_end(const ScenarioResult& r) { entries_.push_back({current_, r}); }

bool RunRecord::write(const std::string& path, std::string& error) const {
  auto file = [&](const std::string& p) -> std::optional<nlohmann::ordered_json> {
    const auto digest = sha256_of_file(p, error);
    if (!digest) return std::nullopt;
    nlohmann::ordered_json f;
    f["path"] = p;
    f["sha256"] = *digest;
    return f;
  };
  nlohmann::ordered_json j;
  j["format"] = "qvsim run record";
  j["version"] = kRecordVersion;
  j["date"] = utc_text(std::chrono::system_clock::now()) + "Z";
  j["host"] = {{"program", "qvsim"}, {"version", QVSIM_VERSION}};
  auto module = file(setting_.module_path);
  auto map = file(setting_.map_path);
  if (!module || !map) return false;
  (*module)["program"] = setting_.program;
  (*module)["version record"] = setting_.module_version;
  j["module"] = *module;
  j["variable map"] = *map;
  nlohmann::ordered_json libraries = nlohmann::ordered_json::array();
  for (const std::string& lib : setting_.platform_libraries) {
    auto f = file(lib);
    if (!f) return false;
    libraries.push_back(*f);
  }
  j["platform libraries"] = libraries;
  j["cycle period"] = format_duration(setting_.period_ns);
  j["clock start ticks"] = setting_.clock_start;
  j["gate open"] = setting_.gate_open;
  // What else decides the results: where the run started, where it halts,
  // which cycles report every element, and which slice of the files it is.
  auto given = [](const std::string& text) { return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text); };
  if (setting_.load_state.empty()) {
    j["load state"] = nullptr;
  } else {
    auto state = file(setting_.load_state);
    if (!state) return false;
    j["load state"] = *state;
  }
  j["break at"] = setting_.break_at.empty()
                      ? nlohmann::ordered_json()
                      : nlohmann::ordered_json{{"target", setting_.break_at}, {"cycles", given(setting_.break_cycles)}};
  j["breakpoints"] = given(setting_.breakpoints);
  j["shard"] = given(setting_.shard);
  nlohmann::ordered_json scenarios = nlohmann::ordered_json::array();
  for (const Entry& e : entries_) {
    auto s = file(e.scenario->path);
    if (!s) return false;
    nlohmann::ordered_json used = nlohmann::ordered_json::array();
    std::vector<std::string> seen;
    for (const std::string& f : e.scenario->files) {
      if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;  // included more than once
      seen.push_back(f);
      auto u = file(f);
      if (!u) return false;
      used.push_back(*u);
    }
    (*s)["included and played"] = used;
    nlohmann::ordered_json forced = nlohmann::ordered_json::array();
    for (const Command& c : e.scenario->commands)
      if (c.kind == Command::Force) forced.push_back(c.where() + ": " + c.text);
    (*s)["forced"] = forced;
    const ScenarioResult& r = e.result;
    nlohmann::ordered_json result;
    result["outcome"] = outcome_word(r.outcome);
    result["expectations"] = r.expectations;
    result["failures"] = r.failures;
    result["cycles"] = r.cycles;
    result["simulated time"] = format_seconds(r.time_ns);
    nlohmann::ordered_json errors = nlohmann::ordered_json::object();
    for (const auto& [number, count] : r.errors) errors[std::to_string(number)] = count;
    result["error reports"] = errors;
    if (!r.note.empty()) result["note"] = r.note;
    (*s)["result"] = result;
    scenarios.push_back(*s);
  }
  j["scenarios"] = scenarios;
  // File names and notes may hold bytes that are not UTF-8: U+FFFD in their place, and said so.
  utf8_strings(j);
  return write_whole_file(path, j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n", "run record", error);
}

}  // namespace qvsim
