// qvsim serve: the program's data over Modbus TCP, in real time or in
// lock-step with a client. One thread: requests are served between cycles
// only, so a read sees one cycle's values (a REAL's two registers never
// tear) and a write takes effect at the next cycle. No client can hold up
// the cycle or the others: the server never waits on a client (sockets are
// non-blocking, multiplexed with poll), a request is handled once it is
// whole, at most kRequestsPerCycle requests are served between two cycles,
// a client that is not Modbus TCP or hangs up is dropped, half a request or
// an unread reply that stalls drops its client after a while, and clients
// past the limit are turned away.
#pragma once

#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "modbus_request.h"
#include "register_map.h"
#include "serve_log.h"

namespace qvsim {

struct ServeOptions {
  std::string address = "127.0.0.1";  // an address, or a name that resolves to loopback
  uint16_t port = 1502;  // 0: any free port (printed)
  bool lock_step = false;
  unsigned max_clients = 8;
  int stall_ms = 5000;  // half a request (or an unread reply) waiting this long drops its client
  const volatile int* stop = nullptr;
  ServeLog* log = nullptr;
  ServeIdentity identity;
  std::FILE* out = stdout;
  std::FILE* err = stderr;  // clients turned away, a log that failed
};

class ModbusServer {
 public:
  // Requests served between two cycles in real time, at most.
  static constexpr unsigned kRequestsPerCycle = 1000;

  ModbusServer(LoadedModule& module, const RegisterMap& map, ServeOptions options);
  ~ModbusServer();
  ModbusServer(const ModbusServer&) = delete;
  ModbusServer& operator=(const ModbusServer&) = delete;

  bool listen(std::string& error);
  uint16_t port() const { return port_; }
  const std::string& bound_address() const { return bound_; }  // numeric, as bound
  bool loopback() const { return loopback_; }
  // Serves until the stop flag is set; false if it stopped on an error.
  bool run(std::string& error);
  const ServeStats& stats() const { return stats_; }

 private:
  struct Client;
  void accept_clients();
  bool receive(Client& c);
  bool send_pending(Client& c);
  bool serve(Client& c, unsigned& budget);
  // One round of run: the poll list and its wait, a client's turn, a
  // client dropped, the cycle when it is due.
  int64_t watch(std::vector<pollfd>& fds, unsigned budget, int64_t now, int64_t wait_ns) const;
  bool attend(Client& c, short events, unsigned& budget, int64_t now);
  void drop(Client* c);
  void cycle_when_due(int64_t& next, unsigned& budget);
  int64_t now_ns() const;
  int64_t stall_ns() const { return int64_t{options_.stall_ms} * 1'000'000; }

  LoadedModule& module_;
  ServeOptions options_;
  ServeStats stats_;
  RequestHandler handler_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::string bound_;
  bool loopback_ = true, accept_paused_ = false;
  std::vector<Client*> clients_;
};

}  // namespace qvsim
