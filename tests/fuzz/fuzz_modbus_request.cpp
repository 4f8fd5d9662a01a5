// Fuzz target: the requests of qvsim serve. Input: a byte of mode (bit 0:
// lock-step), then Modbus TCP requests one after another (MBAP header and
// PDU), framed as the server frames them. After each request: the reply is
// one (the request's header, its function or an exception 01-04), a refused
// request changed nothing, a read answers what the tables hold, and the
// coil and holding tables, the program's host variables and the log agree.
// An input stops once its STEP writes ask for more than 20,000 cycles (a
// step of 65,535 is served as any other, but a fuzzer needs its pace).
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dispatcher.h"
#include "fuzz_check.h"
#include "loaded_module.h"
#include "modbus_request.h"
#include "serve_log.h"
#include "values.h"

namespace {

struct World {
  std::optional<qvsim::VariableMap> map;
  std::optional<qvsim::LoadedModule> module;
  std::optional<qvsim::Dispatcher> dispatcher;
  qvsim::RegisterMap registers;
  std::vector<uint8_t> initial;
};

World& world() {
  static World& w = *[] {
    auto* w = new World;
    std::string error;
    w->map = qvsim::VariableMap::load(QV_MAP_PATH, error);
    FUZZ_CHECK(w->map.has_value(), "%s", error.c_str());
    w->module = qvsim::LoadedModule::open("", *w->map, error);  // linked into this program
    FUZZ_CHECK(w->module.has_value(), "%s", error.c_str());
    w->dispatcher.emplace(*w->module);
    w->module->reset_time(0);
    w->module->initialise(0);
    w->initial = w->module->read_all();
    w->registers = qvsim::build_register_map(*w->map);
    return w;
  }();
  return w;
}

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The last value the log set for each name.
void read_log(const std::string& text, std::map<std::string, std::string>& set) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    FUZZ_CHECK(end != std::string::npos, "a log line without its end");
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("set ", 0) != 0) continue;
    const size_t eq = line.find(" = "), hash = line.find("   # ");
    FUZZ_CHECK(eq != std::string::npos && hash != std::string::npos, "a set line that is not one: %s", line.c_str());
    set[line.substr(4, eq - 4)] = line.substr(eq + 3, hash - eq - 3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  qvsim::LoadedModule& module = *w.module;
  module.write_all(w.initial);
  module.reset_time(0);
  if (size == 0) return 0;
  const bool lock_step = data[0] & 1;

  char* log_text = nullptr;
  size_t log_size = 0;
  std::FILE* stream = open_memstream(&log_text, &log_size);
  FUZZ_CHECK(stream != nullptr, "no memory stream");
  qvsim::ServeLog log;
  std::string error;
  FUZZ_CHECK(log.attach(stream, "fuzz log", "period 100ms\n", error), "%s", error.c_str());
  qvsim::ServeStats stats;
  qvsim::RequestHandler handler(module, w.registers, lock_step, &log, qvsim::serve_identity(module), stats);

  std::map<std::string, std::string> logged;
  uint64_t stepped = 0;
  size_t at = 1;
  for (;;) {
    const int length = qvsim::frame_length(data + at, size - at);
    if (length <= 0) break;  // half a request, or not Modbus TCP: the server waits, or drops the client
    const uint8_t* q = data + at;
    at += static_cast<size_t>(length);
    if ((q[7] == 6 || (q[7] == 0x10 && length >= 15)) && length >= 12 && be16(q + 8) == 0)
      stepped += be16(q + (q[7] == 6 ? 10 : 13));
    if (stepped > 20'000) break;
    const auto coils = handler.coils();
    const auto holding = handler.holding();
    const std::string log_before(log_text, log_size);
    std::vector<uint8_t> reply;
    if (!handler.handle(q, static_cast<size_t>(length), "fuzz", reply)) {
      FUZZ_CHECK(reply.empty(), "a reply to a request that is dropped");
      break;
    }
    // The reply: the request's transaction, protocol and unit, its length,
    // the function or an exception.
    FUZZ_CHECK(reply.size() >= 9 && std::memcmp(reply.data(), q, 4) == 0 && reply[6] == q[6], "a reply of %zu bytes",
               reply.size());
    FUZZ_CHECK(be16(reply.data() + 4) == reply.size() - 6, "a reply whose header gives %u bytes of %zu",
               be16(reply.data() + 4), reply.size() - 6);
    const uint8_t function = q[7];
    const std::string log_now(log_text, log_size);
    if (reply[7] == (function | 0x80)) {
      FUZZ_CHECK(reply.size() == 9 && reply[8] >= 1 && reply[8] <= 4, "exception %u", reply[8]);
      FUZZ_CHECK(handler.coils() == coils && handler.holding() == holding, "a refused request changed a table");
      FUZZ_CHECK(log_now == log_before, "a refused request was logged");
    } else {
      FUZZ_CHECK(reply[7] == function && function < 0x80, "function %u answered as %u", function, reply[7]);
      // A read answers what the tables hold.
      if (function >= 1 && function <= 4) {
        const uint16_t first = be16(q + 8), count = be16(q + 10);
        for (uint16_t k = 0; k < count; ++k) {
          const uint16_t table = function == 1   ? handler.coils()[first + k]
                                 : function == 2 ? handler.discrete_inputs()[first + k]
                                 : function == 3 ? handler.holding()[first + k]
                                                 : handler.input_registers()[first + k];
          const uint16_t got = function <= 2 ? (reply[9 + k / 8] >> (k % 8)) & 1 : be16(reply.data() + 9 + 2 * k);
          FUZZ_CHECK(got == table, "function %u at %u: %u, the table %u", function, first + k, got, table);
        }
      }
    }
    // The tables, the program and the log agree.
    read_log(log_now.substr(log_before.size()), logged);
    for (const qvsim::RegisterEntry& e : w.registers.entries) {
      if (!e.var || !e.writable) continue;
      const uint64_t raw = module.read(*e.var).raw;
      const uint16_t table = e.table == qvsim::ModbusTable::Coil ? handler.coils()[e.address] : handler.holding()[e.address];
      FUZZ_CHECK(e.table == qvsim::ModbusTable::Coil ? table == (raw != 0) : table == raw, "%s: table %u, program %llu",
                 e.name.c_str(), table, static_cast<unsigned long long>(raw));
      const auto it = logged.find(e.name);
      if (it != logged.end())
        FUZZ_CHECK(it->second == qvsim::format_value(module.read(*e.var)), "%s: logged %s, program %s", e.name.c_str(),
                   it->second.c_str(), qvsim::format_value(module.read(*e.var)).c_str());
      else
        FUZZ_CHECK(raw == e.var->initial, "%s changed without a log line", e.name.c_str());
    }
    uint64_t cycle = 0;
    for (int k = 0; k < 4; ++k) cycle = cycle << 16 | handler.input_registers()[qvsim::kCycleRegisters + k];
    FUZZ_CHECK(cycle == module.cycles(), "CYCLE %llu, the program ran %llu", static_cast<unsigned long long>(cycle),
               static_cast<unsigned long long>(module.cycles()));
    FUZZ_CHECK(handler.holding()[qvsim::kStepRegister] == 0, "STEP does not read 0 after its cycles");
  }
  FUZZ_CHECK(log.close(), "%s", log.error().c_str());
  std::free(log_text);
  return 0;
}
