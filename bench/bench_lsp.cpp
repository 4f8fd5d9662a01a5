// qvsim lsp on a 2,000-line scenario: the diagnostics after a change (the
// whole message read, the scenario read and checked, the diagnostics
// published) against the floor of the reader alone on the same text; and
// completion (after set, in a condition: every name with its description)
// against the floor of a completion request that offers nothing.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dap_channel.h"
#include "lsp_server.h"
#include "scenario.h"

namespace {

using json = nlohmann::json;

// The client's side: the next message handed in, and what the server
// writes counted and dropped.
class Wire : public qvsim::DapTransport {
 public:
  void feed(std::string bytes) { in_ = std::move(bytes), at_ = 0; }
  size_t read(char* buffer, size_t size) override {
    const size_t n = std::min(size, in_.size() - at_);
    in_.copy(buffer, n, at_);
    at_ += n;
    return n;
  }
  bool ready() override { return true; }
  void write(const char*, size_t size) override { written += size; }
  size_t written = 0;

 private:
  std::string in_;
  size_t at_ = 0;
};

// 2,000 lines as a test engineer writes them, with one mistake at the end.
std::string scenario(int variant) {
  const char* lines[] = {
      "set RAW_06 = 2234              # 50.0 %", "set RAW_02 = 2274", "run 1 cycle",
      "expect OO2_1.STATUS == 16#00 and OO2_1.VALUE == 50.0 tolerance 0.01", "wait OO2_1.VALID == TRUE within 2s",
      "hold AI_01.VALID == TRUE for 1s", "ramp RAW_02 from 2234 to 2334 over 10s", "echo step done",
      "force OO2_1.ABS_DIFF = 0.5", "release all"};
  std::string text;
  for (int n = 0; n < 1999; ++n) text += std::string(lines[n % 10]) + "\n";
  return text + (variant ? "run 50ms\n" : "run 150ms\n");
}

std::string frame(const json& body) {
  const std::string b = body.dump();
  return "Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b;
}

const char* kUri = "file:///tmp/bench_lsp.qvs";

struct Server {
  Wire wire;
  qvsim::DapChannel channel{wire};
  qvsim::lsp::LspServer server{channel, QV_MODULE_PATH};
  void send(const std::string& bytes) {
    wire.feed(bytes);
    server.handle(*channel.read());
  }
  Server() {
    send(frame({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}));
    send(frame({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                {"params", {{"textDocument", {{"uri", kUri}, {"languageId", "qvs"}, {"version", 1}, {"text", scenario(0)}}}}}}));
  }
};

void diagnostics_after_change(benchmark::State& state) {
  Server s;
  const std::string changes[] = {
      frame({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
             {"params", {{"textDocument", {{"uri", kUri}, {"version", 2}}}, {"contentChanges", {{{"text", scenario(1)}}}}}}}),
      frame({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
             {"params", {{"textDocument", {{"uri", kUri}, {"version", 3}}}, {"contentChanges", {{{"text", scenario(0)}}}}}}})};
  size_t k = 0;
  for (auto _ : state) s.send(changes[k++ % 2]);
  benchmark::DoNotOptimize(s.wire.written);
}
BENCHMARK(diagnostics_after_change)->Unit(benchmark::kMillisecond);

// The floor: the reader and the check alone, on the same text.
void diagnostics_floor_reader(benchmark::State& state) {
  std::string error;
  const auto map = qvsim::VariableMap::load(QV_MAP_PATH, error);
  const std::string text = scenario(1);
  for (auto _ : state) {
    std::vector<std::string> errors;
    benchmark::DoNotOptimize(qvsim::parse_scenario_text("/tmp/bench_lsp.qvs", &text, *map, {}, errors));
  }
}
BENCHMARK(diagnostics_floor_reader)->Unit(benchmark::kMillisecond);

// Completion at the end of the scenario: 0 offers nothing (in a comment),
// 1 the host variables after set, 2 every name in a condition.
void completion(benchmark::State& state) {
  Server s;
  const char* last[] = {"# set ", "set ", "expect "};
  std::string text = scenario(0) + last[state.range(0)];
  s.send(frame({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                {"params", {{"textDocument", {{"uri", kUri}, {"version", 2}}}, {"contentChanges", {{{"text", text}}}}}}}));
  const json at{{"line", 2000}, {"character", std::string(last[state.range(0)]).size()}};
  const std::string request = frame({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/completion"},
                                     {"params", {{"textDocument", {{"uri", kUri}}}, {"position", at}}}});
  for (auto _ : state) s.send(request);
  benchmark::DoNotOptimize(s.wire.written);
}
BENCHMARK(completion)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
