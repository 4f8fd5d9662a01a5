// The run record as written: every input with the SHA-256 of its bytes (the
// digests below come from sha256sum, not from qvsim), the options that
// decide, each scenario's forces and result, a UTC date; and a record that
// cannot hash one of its files is not written as if it could.
#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host_fixture.h"
#include "run_record.h"

namespace qvtest {
namespace {

using Json = nlohmann::ordered_json;

// What one record is made from: the settings and two scenarios. Both scenarios share a path, but
// only the first has included files and commands.
struct Inputs {
  qvsim::RunSetting setting;
  qvsim::Scenario scenario, unforced;
};

class Record : public Host {
 protected:
  // Writes the input files anew on each call and returns their paths, so a test can delete one and
  // call again for a full set.
  Inputs inputs() const {
    Inputs in;
    auto& s = in.setting;
    // The digests in the test below belong to exactly these bytes; changing a text here means
    // computing its digest again.
    s.module_path = file("m.so", "module bytes");
    s.map_path = file("m.vars", "map bytes");
    s.platform_libraries = {file("l1.so", "library one"), file("l2.so", "library two")};
    s.module_version = "V1";
    s.program = "PROG";
    s.period_ns = 100'000'000;
    s.clock_start = 7;
    s.gate_open = true;
    s.load_state = file("s.state", "state bytes");
    s.break_at = "OO2_1.AVERAGE";
    s.breakpoints = "3,5";
    in.scenario.path = file("a.qvs", "scenario bytes");
    const std::string included = file("inc.qvs", "included bytes");
    in.scenario.files = {included, included};  // included twice: hashed once
    qvsim::Command force;
    force.kind = qvsim::Command::Force;
    force.file = included;
    force.line = 2;
    force.text = "force RAW_06 = 1";
    // The set command differs from the force only in kind and text, and stands first in the list,
    // so the record must choose by kind and not by place.
    qvsim::Command set = force;
    set.kind = qvsim::Command::Set;
    set.text = "set RAW_06 = 2";
    in.scenario.commands = {set, force};
    in.unforced.path = in.scenario.path;
    return in;
  }

  // Makes the record, feeds it two scenarios by hand and writes it, all in one call; no module is
  // run. Files that should be missing must be gone before the call. Each start is followed by its
  // own end, which is how a result is matched with its scenario.
  static bool write(const Inputs& in, const std::string& path, std::string& error) {
    qvsim::RunRecord record(in.setting);
    qvsim::ScenarioResult failed;
    failed.outcome = qvsim::Outcome::Failed;
    failed.expectations = 3;
    failed.failures = 1;
    failed.cycles = 12;
    // In nanoseconds; the record shows it as 1.200 s.
    failed.time_ns = 1'200'000'000;
    failed.errors = {{140, 2}};
    failed.note = "n";
    record.on_scenario_start(in.scenario);
    record.on_scenario_end(failed);
    record.on_scenario_start(in.unforced);
    // A result left at its defaults counts as a pass with all counts at zero, and having no note,
    // it gets no note key.
    record.on_scenario_end(qvsim::ScenarioResult{});
    return record.write(path, error);
  }
};

// ordered_json keeps keys in the order they are added, so path comes before sha256 in the text
// too.
Json hashed(const std::string& path, const char* sha256) { return Json{{"path", path}, {"sha256", sha256}}; }

TEST_F(Record, HoldsEveryInputsHashTheOptionsThatDecideAndEachResult) {
  const Inputs in = inputs();
  const std::string path = (dir_ / "record.json").string();
  std::string error;
  ASSERT_TRUE(write(in, path, error)) << error;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream all;
  all << file.rdbuf();
  const std::string text = all.str();
  const Json j = Json::parse(text);
  // The date and the version differ between runs and builds, so they are taken from the record
  // itself and put into the expected text; their form is checked separately here.
  const std::string date = j.value("date", ""), version = j["host"].value("version", "");
  // A UTC date to the second: 2026-12-19T04:12:07Z.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, secs = 0, end = 0;
  // sscanf returns 6 once the seconds are read, even if the Z is missing. Only %n, which stores 20
  // after the Z has matched, shows that the whole text fits; otherwise end stays 0.
  const bool read = date.size() == 20 && std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &year, &month, &day,
                                                     &hour, &minute, &secs, &end) == 6 && end == 20;
  EXPECT_TRUE(read && year >= 2000 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 &&
              minute <= 59 && secs <= 59 && date[4] == '-' && date[7] == '-')
      << date;
  EXPECT_FALSE(version.empty());
  // The two further keys are added after the hash, since their order is part of the compared text.
  Json module = hashed(in.setting.module_path, "5c073b6de205a83e4df87dcd07111be224ad4435a8c08ca0ba10e68dcf38fe92");
  module["program"] = "PROG";
  module["version record"] = "V1";
  const std::string included = in.scenario.files[0];
  const Json failed_result = {{"outcome", "FAIL"},      {"expectations", 3},
                              {"failures", 1},          {"cycles", 12},
                              {"simulated time", "1.200 s"}, {"error reports", {{"140", 2}}},
                              {"note", "n"}};
  const Json passed_result = {{"outcome", "PASS"},      {"expectations", 0},
                              {"failures", 0},          {"cycles", 0},
                              {"simulated time", "0.000 s"}, {"error reports", Json::object()}};
  // Both scenarios name the same file, so they share this digest.
  const char* scenario_sha = "0d3cd54dbbfe23b3c2a7f9dac66ccdcd9fed05125d063597122c7a52ff0cf7c9";
  Json first = hashed(in.scenario.path, scenario_sha), second = first;
  // One entry, although files names the path twice.
  first["included and played"] = {hashed(included, "0fb32ee8bd99072cd4113edcfdba9cbaa754a18f05f8b1e20ee19f68bc531581")};
  // A forced command is shown as file, line and text, with the file it was read from, here the
  // included one. The set command does not appear.
  first["forced"] = {included + ":2: force RAW_06 = 1"};
  first["result"] = failed_result;
  // With nothing to show, the keys stay and hold empty lists. They are spelled out because
  // assigning empty braces would give null.
  second["included and played"] = Json::array();
  second["forced"] = Json::array();
  second["result"] = passed_result;
  // From here the order of the assignments is the order of keys in the file; moving one breaks the
  // comparison at the end.
  Json expected;
  expected["format"] = "qvsim run record";
  expected["version"] = 1;
  expected["date"] = date;
  expected["host"] = {{"program", "qvsim"}, {"version", version}};
  expected["module"] = module;
  expected["variable map"] = hashed(in.setting.map_path, "8ab930f4a30374f4fb060115801f09570d64710839bc2f82f3ddec7ea36c12ee");
  expected["platform libraries"] = {
      hashed(in.setting.platform_libraries[0], "72428ab7b35f92617d2a834f15096086cde27b5305bfb5a7294fb60f029b8443"),
      hashed(in.setting.platform_libraries[1], "933697e6da01f404c66409592fabf8a50f2c70dac362bd1fc818223ad656f776")};
  // 100'000'000 ns, written with its unit.
  expected["cycle period"] = "100ms";
  expected["clock start ticks"] = 7;
  expected["gate open"] = true;
  expected["load state"] = hashed(in.setting.load_state, "81c46cbc495ddd7bb39b1a80f631df6f475a72f0e864c1b6eb27f759c93c0629");
  // The settings name a target but no number of cycles, which is written as null; the shard below
  // is null for the same reason.
  expected["break at"] = {{"target", "OO2_1.AVERAGE"}, {"cycles", nullptr}};
  expected["breakpoints"] = "3,5";
  expected["shard"] = nullptr;
  expected["scenarios"] = {first, second};
  // The text itself, indented by two: a person reads it and diff compares it.
  EXPECT_EQ(text, expected.dump(2) + "\n");
}

// Each file the record hashes, gone before it is written: no record, and the
// reason names the file.
TEST_F(Record, IsNotWrittenWhenAFileItHashesIsGone) {
  // Functions rather than paths, because the paths exist only once inputs() has run. The second
  // library stands for every one after the first.
  const std::pair<const char*, std::string (*)(const Inputs&)> kGone[] = {
      {"module", [](const Inputs& in) { return in.setting.module_path; }},
      {"map", [](const Inputs& in) { return in.setting.map_path; }},
      {"second library", [](const Inputs& in) { return in.setting.platform_libraries[1]; }},
      {"saved state", [](const Inputs& in) { return in.setting.load_state; }},
      {"scenario", [](const Inputs& in) { return in.scenario.path; }},
      {"included file", [](const Inputs& in) { return in.scenario.files[0]; }},
  };
  for (const auto& [what, path_of] : kGone) {
    // Puts back the file that the case before removed, so exactly one is missing each time.
    const Inputs in = inputs();
    std::filesystem::remove(path_of(in));
    const std::string path = (dir_ / "record.json").string();
    // Clears the place first, so that a record found there at the end can only come from this
    // write.
    std::filesystem::remove(path);
    std::string error;
    EXPECT_FALSE(write(in, path, error)) << what;
    // The full path must be in the message, not just the kind of file.
    EXPECT_NE(error.find(path_of(in)), std::string::npos) << what << ": " << error;
    EXPECT_FALSE(std::filesystem::exists(path)) << what;
  }
}

}  // namespace
}  // namespace qvtest
