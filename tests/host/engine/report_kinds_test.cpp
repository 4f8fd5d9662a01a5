// Each listener is handed the breakpoint reports of the kinds it asks for,
// exactly as the whole stream has them, whichever other listeners follow
// the run; and an error report names the same element whether the reports
// are followed or only tracked.
#include <memory>
#include <tuple>

#include "host_fixture.h"

namespace qvtest {
namespace {

using qvsim::Listener;

// One report as a listener saw it: its kind (Listener::Reports), the
// element, and the report's own kind (1 or 6; 0 for an Exit).
using Seen = std::tuple<uint32_t, uint32_t, uint32_t, bool, uint32_t, uint32_t>;

struct Watcher : Listener {
  uint32_t kinds;
  bool follows;
  std::vector<Seen> seen;
  std::vector<Seen> errors;  // where each error report came, as an Exit-like entry
  Watcher(uint32_t k, bool f = true) : kinds(k), follows(f) {}
  bool wants_reports(uint64_t) const override { return true; }
  bool follows_elements() const override { return follows; }
  uint32_t reports() const override { return kinds; }
  static Seen of(uint32_t kind, const qvsim::Element& e, uint32_t report) {
    return {kind, e.code, e.offset, e.function, e.depth, report};
  }
  void on_enter(const qvsim::Element& e, uint32_t kind) override {
    seen.push_back(of(kind == 1 ? kReached : e.function ? kEntered : kExecuted, e, kind));
  }
  void on_exit(const qvsim::Element& e) override { seen.push_back(of(kExited, e, 0)); }
  void on_error(uint32_t error, uint32_t, const qvsim::Element* where) override {
    errors.push_back(where ? of(0, *where, error) : Seen{});
  }
};

// Two cycles with no inputs: every channel is invalid, and each median
// block divides by zero.
constexpr const char* kTwoCycles = "run 2 cycles\nexpect errors 140 == 4\n";

class ReportKinds : public Host {
 protected:
  std::vector<Seen> all() const {
    Watcher w(Listener::kAllReports);
    EXPECT_EQ(run(kTwoCycles, 100'000'000, {&w}).result.failures, 0u);
    return w.seen;
  }
};

TEST_F(ReportKinds, EachListenerGetsItsKindsAsTheWholeStreamHasThem) {
  const std::vector<Seen> stream = all();
  ASSERT_EQ(stream.size(), 2u * (1293 + 647));
  const uint32_t sets[] = {Listener::kReached, Listener::kEntered, Listener::kExecuted, Listener::kExited,
                           Listener::kEntered | Listener::kExited, Listener::kReached | Listener::kExecuted};
  for (uint32_t kinds : sets) {
    auto expected = [&] {
      std::vector<Seen> out;
      for (const Seen& s : stream)
        if (std::get<0>(s) & kinds) out.push_back(s);
      return out;
    };
    // Alone, and beside a listener that follows every kind.
    Watcher alone(kinds), beside(kinds), every(Listener::kAllReports);
    run(kTwoCycles, 100'000'000, {&alone});
    run(kTwoCycles, 100'000'000, {&every, &beside});
    EXPECT_EQ(alone.seen, expected()) << "kinds " << kinds;
    EXPECT_EQ(beside.seen, expected()) << "kinds " << kinds;
    EXPECT_EQ(every.seen, stream);
  }
}

TEST_F(ReportKinds, AnErrorNamesItsElementWhetherTheReportsAreFollowedOrOnlyTracked) {
  const uint32_t sets[] = {Listener::kAllReports, Listener::kExited, Listener::kReached, 0};
  std::vector<std::vector<Seen>> wheres;
  for (uint32_t kinds : sets) {
    Watcher errors(0, false), follower(kinds, kinds != 0);
    run(kTwoCycles, 100'000'000, {&errors, &follower});
    wheres.push_back(errors.errors);
  }
  ASSERT_EQ(wheres[0].size(), 4u);
  for (const Seen& s : wheres[0]) {
    EXPECT_EQ(std::get<1>(s), 849000u);  // DIV REAL, inside a median block: program, block, element
    EXPECT_FALSE(std::get<3>(s));
    EXPECT_EQ(std::get<4>(s), 2u);
  }
  for (size_t i = 1; i < wheres.size(); ++i) EXPECT_EQ(wheres[i], wheres[0]) << "kinds " << sets[i];
}

TEST_F(ReportKinds, ANewerDispatcherKeepsItsSinkWhenAnOlderOneGoes) {
  std::vector<std::string> errors;
  const std::string text = kTwoCycles;
  const auto s = qvsim::parse_scenario_text("two.qvs", &text, map(), {}, errors);
  ASSERT_TRUE(s);
  auto older = std::make_unique<qvsim::Dispatcher>(module());
  qvsim::Dispatcher newer(module());
  older.reset();
  Watcher w(Listener::kAllReports);
  newer.subscribe(&w);
  qvsim::Runner runner(module(), map(), newer, {});
  EXPECT_EQ(runner.run(*s).failures, 0u);
  EXPECT_EQ(w.seen, all());
  EXPECT_EQ(w.errors.size(), 4u);
}

}  // namespace
}  // namespace qvtest
