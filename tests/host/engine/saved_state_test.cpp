// Saved state files: what is written comes back field for field, and every
// file that is not a whole state of this module is refused with its reason
// before anything is used.
#include <fstream>
#include <iterator>
#include <tuple>

#include "host_fixture.h"
#include "qv32/qvbifoff_host.h"
#include "state.h"

namespace qvtest {
namespace {

using Bytes = std::vector<uint8_t>;

// The file's own checksum: 64-bit FNV-1a of every byte before it.
uint64_t fnv1a(const Bytes& b, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// Sets the trailing checksum to match the bytes before it, so that a file
// changed on purpose is judged by its content rather than its checksum.
void reseal(Bytes& b) {
  const uint64_t h = fnv1a(b, b.size() - 8);
  for (int k = 0; k < 8; ++k) b[b.size() - 8 + k] = static_cast<uint8_t>(h >> (8 * k));
}

class StateFile : public Host {
 protected:
  const qvsim::ModuleIdentity id_{"1.2.3", "QV_PI_Analog-RED", map().data_size(), qvsim::layout_checksum(map())};

  qvsim::SimState sample() const {
    qvsim::SimState s;
    for (uint32_t k = 0; k < id_.data_size; ++k) s.data.push_back(static_cast<uint8_t>(0xA0 + k));
    s.clock_start = 4286615022;
    s.elapsed_ns = 5'000'000'000;
    s.period_ns = 100'000'000;
    s.cycles = 50;
    s.forces = {{"ERR_10", 1}, {"OO2_1.ABS_DIFF", 0x3F000000}};
    s.ramps = {{"RAW_06", 669, 2234, 30, 12}};
    s.errors_total = {{140, 50}, {141, 1}};
    s.errors_since_check = {{140, 7}};
    return s;
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  Bytes written(const qvsim::SimState& s, const qvsim::ModuleIdentity& id) const {
    std::string error;
    EXPECT_TRUE(qvsim::write_state(path("w.state"), s, id, error)) << error;
    std::ifstream in(path("w.state"), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Reads bytes as a state file of id_: the reason when it is refused, "" when it is taken.
  std::string refusal(const Bytes& b) const {
    std::ofstream(path("r.state"), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                          static_cast<std::streamsize>(b.size()));
    std::string error;
    const auto s = qvsim::read_state(path("r.state"), id_, map(), error);
    if (s) return "";
    EXPECT_FALSE(error.empty());
    return error.empty() ? "(no reason)" : error;
  }
};

TEST_F(StateFile, WhatIsWrittenIsWhatIsRead) {
  const qvsim::SimState s = sample();
  ASSERT_EQ(refusal(written(s, id_)), "");
  std::string error;
  const auto back = qvsim::read_state(path("r.state"), id_, map(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->data, s.data);
  EXPECT_EQ(back->clock_start, s.clock_start);
  EXPECT_EQ(back->elapsed_ns, s.elapsed_ns);
  EXPECT_EQ(back->period_ns, s.period_ns);
  EXPECT_EQ(back->cycles, s.cycles);
  ASSERT_EQ(back->forces.size(), 2u);
  EXPECT_EQ(back->forces[1].name, "OO2_1.ABS_DIFF");
  EXPECT_EQ(back->forces[1].raw, 0x3F000000u);
  ASSERT_EQ(back->ramps.size(), 1u);
  const auto& r = back->ramps[0];
  EXPECT_EQ(std::tie(r.name, r.from, r.to, r.cycles, r.done), std::tie(s.ramps[0].name, s.ramps[0].from, s.ramps[0].to,
                                                                         s.ramps[0].cycles, s.ramps[0].done));
  EXPECT_EQ(back->errors_total, s.errors_total);
  EXPECT_EQ(back->errors_since_check, s.errors_since_check);
}

TEST_F(StateFile, EveryKindOfWrongFileIsRefusedWithItsReason) {
  const Bytes good = written(sample(), id_);
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a qvsim state file"});
  cases.push_back({"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a qvsim state file"});
  Bytes magic_only(good.begin(), good.begin() + 8 + 4 + 8);  // magic, version, checksum: nothing else
  reseal(magic_only);
  cases.push_back({"magic and version only", magic_only, "the state file is truncated"});
  Bytes other_magic = good;
  other_magic[7] = 'X';
  reseal(other_magic);
  cases.push_back({"another magic", other_magic, "not a qvsim state file"});
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x01;
  cases.push_back({"a flipped bit", flipped, "damaged (its checksum does not match)"});
  Bytes checksum_flipped = good;
  checksum_flipped.back() ^= 0x80;
  cases.push_back({"a flipped checksum", checksum_flipped, "damaged"});
  Bytes format2 = good;
  format2[8] = 2;
  reseal(format2);
  cases.push_back({"format 2", format2, "state file format 2; this qvsim reads format 1"});
  Bytes format0 = good;
  format0[8] = 0;
  reseal(format0);
  cases.push_back({"format 0", format0, "state file format 0; this qvsim reads format 1"});
  Bytes trailing = good;
  trailing.insert(trailing.end() - 8, 0x00);
  reseal(trailing);
  cases.push_back({"a trailing byte", trailing, "truncated or has bytes it should not"});
  Bytes short_by_one = good;
  short_by_one.erase(short_by_one.end() - 9);
  reseal(short_by_one);
  cases.push_back({"one byte short", short_by_one, "truncated"});
  for (const Case& c : cases) {
    const std::string why = refusal(c.bytes);
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << (why.empty() ? "taken" : why);
  }
  // Cut anywhere and resealed, it is still refused.
  // (Every length through the identity and the lists; through the
  // instance data, whose bytes are all alike to the reader, every 61st.)
  for (size_t n = 8 + 8; n + 8 < good.size(); ++n) {
    if (n > 300 && n + 600 < good.size() && n % 61 != 0) continue;
    Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
    cut.insert(cut.end(), 8, 0);
    reseal(cut);
    EXPECT_NE(refusal(cut), "") << "cut to " << n << " bytes and taken";
  }
}

TEST_F(StateFile, AStateOfAnotherModuleIsRefused) {
  const Bytes good = written(sample(), id_);
  const qvsim::ModuleIdentity others[] = {
      {"1.2.4", id_.program, id_.data_size, id_.layout_checksum},
      {id_.version_record, "QV_PI_Analog-BLUE", id_.data_size, id_.layout_checksum},
      {id_.version_record, id_.program, id_.data_size + 1, id_.layout_checksum},
      {id_.version_record, id_.program, id_.data_size, id_.layout_checksum ^ 1},
  };
  for (const auto& other : others) {
    std::string error;
    // Saved by the other module, read by this one.
    ASSERT_TRUE(qvsim::write_state(path("other.state"), sample(), other, error)) << error;
    EXPECT_FALSE(qvsim::read_state(path("other.state"), id_, map(), error)) << other.program;
    EXPECT_NE(error.find("the state was saved by another module (" + other.program + ", version " +
                         other.version_record + ", " + std::to_string(other.data_size) + " bytes of data"),
              std::string::npos) << error;
  }
  // Instance data of another size than its own module says.
  qvsim::SimState wrong = sample();
  wrong.data.pop_back();
  EXPECT_NE(refusal(written(wrong, id_)).find("the state's instance data has another size"), std::string::npos);
  wrong.data.resize(id_.data_size + 1);
  EXPECT_NE(refusal(written(wrong, id_)).find("the state's instance data has another size"), std::string::npos);
}

TEST_F(StateFile, ImpossibleContentAndOversizedListsAreRefused) {
  struct Case {
    const char* name;
    void (*change)(qvsim::SimState&);
    bool taken;
  };
  const Case cases[] = {
      {"a period of 1 ms", [](qvsim::SimState& s) { s.period_ns = 1'000'000; }, true},
      {"a period under 1 ms", [](qvsim::SimState& s) { s.period_ns = 999'999; }, false},
      {"time 0", [](qvsim::SimState& s) { s.elapsed_ns = 0, s.cycles = 0; }, true},
      {"cycles in no time", [](qvsim::SimState& s) { s.elapsed_ns = 0; }, false},
      {"a negative time", [](qvsim::SimState& s) { s.elapsed_ns = -1; }, false},
      {"a force of a name the map does not have", [](qvsim::SimState& s) { s.forces[0].name.assign(4096, 'N'); }, false},
      {"a ramp of a name of 4097 bytes", [](qvsim::SimState& s) { s.ramps[0].name.assign(4097, 'N'); }, false},
      {"one name forced twice", [](qvsim::SimState& s) { s.forces.assign(2, {"ERR_10", 1}); }, false},
      {"100001 error numbers", [](qvsim::SimState& s) { for (uint32_t k = 0; k <= 100000; ++k) s.errors_total[k] = 1; }, false},
      {"no forces, ramps or errors", [](qvsim::SimState& s) { s.forces.clear(), s.ramps.clear(), s.errors_total.clear(), s.errors_since_check.clear(); }, true},
  };
  // A state the reader would refuse is not written either.
  for (const Case& c : cases) {
    qvsim::SimState s = sample();
    c.change(s);
    std::string error;
    std::string why;
    if (!qvsim::write_state(path("w.state"), s, id_, error)) {
      why = "not written: " + error;
    } else {
      std::ifstream in(path("w.state"), std::ios::binary);
      why = refusal(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    EXPECT_EQ(why.empty(), c.taken) << c.name << ": " << why;
  }
}

// A state carried from one run into another continues as the run that was
// never interrupted: the whole instance data and the runtime clock after
// every cycle, with the clock started near the carry into its high half
// (2^32 ticks, reached 7 s in), a force and a ramp under way and error
// counts carried over.
class CarriedState : public Host {
 protected:
  struct Trace : qvsim::Listener {
    std::vector<std::pair<std::vector<uint8_t>, int64_t>> cycles;
    std::vector<std::pair<uint64_t, int64_t>> echoes;  // cycle and time
    void on_cycle_end(const qvsim::Where&) override { cycles.push_back({module().read_all(), qvbif_clock_now()}); }
    void on_echo(const qvsim::Where& w, const std::string&) override { echoes.push_back({w.cycle, w.time_ns}); }
  };
  struct Ran {
    qvsim::ScenarioResult result;
    Trace trace;
    std::optional<qvsim::SimState> end;
  };
  Ran go(const std::string& text, const qvsim::SimState* start = nullptr) const {
    Ran out;
    std::vector<std::string> errors;
    const std::string p = file("part.qvs", text);
    auto s = qvsim::parse_scenario(p, map(), {100'000'000}, errors);
    if (!s) throw std::runtime_error(errors.empty() ? "refused" : errors[0]);
    qvsim::Dispatcher dispatcher(module());
    qvsim::RunnerOptions options;
    options.start_state = start;
    qvsim::Runner runner(module(), map(), dispatcher, options);
    dispatcher.subscribe(&out.trace);
    out.result = runner.run(*s);
    std::string why;
    out.end = runner.capture(why);
    return out;
  }
  static constexpr const char* kFirst =
      "clock start 4286615022 ticks\nset RAW_06 = 2234\nset RAW_02 = 2274\nforce ERR_10 = TRUE\n"
      "ramp RAW_0C from 669 to 2234 over 8s\nrun 5s\n";
  static constexpr const char* kSecond = "run 5s\nexpect OO2_1.STATUS == 16#08\nexpect errors 140 >= 1\n";
};

TEST_F(CarriedState, ContinuesByteForByteAsTheUninterruptedRun) {
  const Ran whole = go(std::string(kFirst) + kSecond);
  const Ran first = go(kFirst);
  ASSERT_TRUE(first.end);
  // Through a file, as from one process to the next.
  const qvsim::ModuleIdentity id{module().version_text(), "QV_PI_Analog-RED", module().entry()->instanceSize,
                                 qvsim::layout_checksum(map())};
  std::string error;
  ASSERT_TRUE(qvsim::write_state((dir_ / "half.state").string(), *first.end, id, error)) << error;
  const auto loaded = qvsim::read_state((dir_ / "half.state").string(), id, map(), error);
  ASSERT_TRUE(loaded) << error;
  const Ran second = go(kSecond, &*loaded);
  EXPECT_EQ(whole.result.failures, 0u) << whole.result.note;
  EXPECT_EQ(second.result.failures, 0u) << second.result.note;
  EXPECT_EQ(second.result.cycles, 100u);
  ASSERT_EQ(whole.trace.cycles.size(), 100u);
  ASSERT_EQ(second.trace.cycles.size(), 50u);
  EXPECT_LT(whole.trace.cycles[68].second, int64_t{1} << 32);  // cycle 69, t = 6.9 s
  EXPECT_EQ(whole.trace.cycles[69].second, int64_t{1} << 32);  // cycle 70, t = 7 s
  for (size_t k = 0; k < 50; ++k) {
    EXPECT_EQ(second.trace.cycles[k].second, whole.trace.cycles[50 + k].second) << "the clock after cycle " << 51 + k;
    EXPECT_TRUE(second.trace.cycles[k].first == whole.trace.cycles[50 + k].first) << "the data after cycle " << 51 + k;
  }
  EXPECT_EQ(second.result.errors, whole.result.errors);
}

// What is told before the first cycle after a load or a restore carries
// the state's cycle and time.
TEST_F(CarriedState, ALoadOrARestoreSetsTheTimeThatIsTold) {
  const Ran first = go(kFirst);
  ASSERT_TRUE(first.end);
  const Ran loaded = go("echo loaded\nrun 1 cycle\necho later\n", &*first.end);
  const std::vector<std::pair<uint64_t, int64_t>> after_load{{50, 5'000'000'000}, {51, 5'100'000'000}};
  EXPECT_EQ(loaded.trace.echoes, after_load);
  const Ran restored = go("run 1s\nsnapshot a\nrun 1s\nrestore a\necho back\nrun 1 cycle\necho on\n");
  const std::vector<std::pair<uint64_t, int64_t>> after_restore{{10, 1'000'000'000}, {11, 1'100'000'000}};
  EXPECT_EQ(restored.trace.echoes, after_restore);
}

// A state whose clock is a moment short of the largest TIME runs up to it
// and then stops, failed, rather than passing what it never ran.
TEST_F(CarriedState, AClockThatRunsOutStopsTheScenarioAsAFailure) {
  const Ran first = go(kFirst);
  ASSERT_TRUE(first.end);
  qvsim::SimState s = *first.end;
  s.clock_start = INT64_MAX - 5965910 - 200000;  // 5 s in: 200000 ticks (under 2 cycles) to go
  const Ran r = go("run 1s\nexpect RAW_02 == 2274\n", &s);
  EXPECT_EQ(r.result.outcome, qvsim::Outcome::Failed);
  EXPECT_EQ(r.result.note.rfind("stopped: simulated time out of range", 0), 0u) << r.result.note;
  EXPECT_EQ(r.trace.cycles.size(), 1u);
  EXPECT_EQ(r.result.cycles, 51u);
}

TEST_F(CarriedState, AStateThisMapCannotRunIsRefusedAndNothingRuns) {
  const Ran first = go(kFirst);
  ASSERT_TRUE(first.end);
  struct Case {
    const char* name;
    void (*change)(qvsim::SimState&);
    const char* says;
  };
  const Case cases[] = {
      {"an unknown force", [](qvsim::SimState& s) { s.forces.push_back({"NO_SUCH", 1}); }, "the state forces NO_SUCH, which this map cannot force"},
      {"a force of an output copy", [](qvsim::SimState& s) { s.forces.push_back({"AI_01.VALUE", 0}); }, "the state forces AI_01.VALUE"},
      {"a ramp of a block input", [](qvsim::SimState& s) { s.ramps.push_back({"AI_01.RAW", 0, 1, 10, 0}); }, "the state ramps AI_01.RAW, which is no host variable"},
      {"a ramp of an unknown name", [](qvsim::SimState& s) { s.ramps.push_back({"NO_SUCH", 0, 1, 10, 0}); }, "the state ramps NO_SUCH"},
      {"data of another size", [](qvsim::SimState& s) { s.data.pop_back(); }, "the state does not fit this module"},
      {"a period under 1 ms", [](qvsim::SimState& s) { s.period_ns = 999'999; }, "the state does not fit this module"},
  };
  for (const Case& c : cases) {
    qvsim::SimState s = *first.end;
    c.change(s);
    const Ran r = go(kSecond, &s);
    EXPECT_EQ(r.result.outcome, qvsim::Outcome::Failed) << c.name;
    EXPECT_NE(r.result.note.find("the saved state cannot be loaded: " + std::string(c.says)), std::string::npos)
        << c.name << ": " << r.result.note;
    EXPECT_TRUE(r.trace.cycles.empty()) << c.name;
  }
  qvsim::SimState ok = *first.end;
  ok.period_ns = 1'000'000;
  const Ran r = go("run 1 cycle\nexpect RAW_02 == 2274\n", &ok);
  EXPECT_EQ(r.result.failures, 0u) << r.result.note;
}

}  // namespace
}  // namespace qvtest
