// qvsim serve: the program's data over Modbus TCP (libmodbus), in real time
// or in lock-step with a client. One thread: requests are served between
// cycles only, so a read sees one cycle's values (a REAL's two registers
// never tear) and a write takes effect at the next cycle. No client can hold
// up the cycle or the others: a request is read only once it is whole, a
// malformed one or a failed reply drops its client, half a request that
// stalls is dropped after a while, and clients past the limit are turned away.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "register_map.h"
#include "serve_log.h"

namespace qvsim {

struct ServeOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 1502;  // 0: any free port (printed)
  bool lock_step = false;
  unsigned max_clients = 8;
  int stall_ms = 5000;  // half a request waiting this long drops its client
  const volatile int* stop = nullptr;
  ServeLog* log = nullptr;
  std::FILE* out = stdout;
};

// Cycle start lateness against the wall clock (real time), in a fixed
// histogram: memory does not grow with the run.
struct Lateness {
  static constexpr int64_t kStepNs = 10'000, kBuckets = 10'000;  // 10 us steps up to 100 ms
  std::vector<uint64_t> counts = std::vector<uint64_t>(kBuckets + 1);
  int64_t max_ns = 0;
  uint64_t samples = 0;
  void add(int64_t ns);
  int64_t percentile(double p) const;  // upper bound of the bucket
};

struct ServeStats {
  uint64_t cycles = 0, requests = 0, writes = 0, refused = 0;
  uint64_t clients = 0, turned_away = 0, overruns = 0;
  Lateness lateness;
};

class ModbusServer {
 public:
  ModbusServer(LoadedModule& module, const RegisterMap& map, ServeOptions options);
  ~ModbusServer();
  ModbusServer(const ModbusServer&) = delete;
  ModbusServer& operator=(const ModbusServer&) = delete;

  bool listen(std::string& error);
  uint16_t port() const { return port_; }
  // Serves until the stop flag is set; false if it stopped on an error.
  bool run(std::string& error);
  const ServeStats& stats() const { return stats_; }

 private:
  struct Client;
  bool serve(Client& c, bool hung_up);
  bool handle(Client& c, const uint8_t* query, int length);
  void cycle();
  void publish();  // the cycle's values into the tables clients read
  int64_t now_ns() const;

  LoadedModule& module_;
  const RegisterMap& map_;
  ServeOptions options_;
  void* ctx_ = nullptr;      // modbus_t
  void* mapping_ = nullptr;  // modbus_mapping_t
  int listener_ = -1;
  uint16_t port_ = 0;
  std::vector<Client*> clients_;
  std::vector<const RegisterEntry*> coils_, holding_;  // by address
  bool running_ = true, ended_ = false;
  ServeStats stats_;
};

}  // namespace qvsim
