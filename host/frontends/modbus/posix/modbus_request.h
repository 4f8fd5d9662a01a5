// The requests of qvsim serve, without a socket: a whole Modbus TCP request
// (MBAP header and PDU) in, its reply out. The server frames and answers
// every request itself, so that nothing a client sends can make it wait:
// a well-framed request always gets an answer (exception 01 for a function
// it does not serve), and a write is applied whole (the register table, the
// program and the log together) or refused whole with an exception.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "register_map.h"
#include "serve_log.h"

namespace qvsim {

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

// What read device identification (0x2B/0x0E) and report server id (0x11)
// answer: qvsim and the module it runs.
struct ServeIdentity {
  std::string vendor = "qvsim";
  std::string product;   // the module's program
  std::string revision;  // qvsim's version and the module's version record
};
ServeIdentity serve_identity(const LoadedModule& module);

// Modbus TCP framing: a 7-byte MBAP header (transaction, protocol 0, the
// length of what follows, unit) and the PDU of at most 253 bytes.
constexpr size_t kMbapHeader = 7, kMaxFrame = 260;
// How long the request at the start of data is, once it is whole: 0 while it
// is not, -1 when the bytes are not Modbus TCP.
int frame_length(const uint8_t* data, size_t size);

class RequestHandler {
 public:
  // The tables start from the program's host inputs and results as they are.
  RequestHandler(LoadedModule& module, const RegisterMap& map, bool lock_step, ServeLog* log, ServeIdentity identity,
                 ServeStats& stats);

  // One whole request (size as frame_length gave it); its reply is appended
  // to reply. False, and no reply, when the header's length and what the
  // function needs disagree (the client is then dropped: what it sends next
  // cannot be framed). A client's name goes into the log with its writes.
  bool handle(const uint8_t* request, size_t size, const std::string& client, std::vector<uint8_t>& reply);
  // One cycle (real time); false, and none, when simulated time ran out.
  bool cycle();
  // RUN is set and time has not run out: the cycles may run.
  bool running() const { return coils_[kRunCoil] != 0 && !ended_; }
  // The log refused a write: the server must stop (why: failure()).
  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }

  const std::vector<uint8_t>& coils() const { return coils_; }
  const std::vector<uint8_t>& discrete_inputs() const { return discrete_; }
  const std::vector<uint16_t>& holding() const { return holding_; }
  const std::vector<uint16_t>& input_registers() const { return input_; }

 private:
  void publish();  // the cycle's values into the tables clients read
  bool run_cycle();
  uint8_t read_bits(uint8_t function, const uint8_t* pdu, size_t n, std::vector<uint8_t>& out) const;
  uint8_t read_registers(uint8_t function, const uint8_t* pdu, size_t n, std::vector<uint8_t>& out) const;
  uint8_t write(uint8_t function, const uint8_t* pdu, size_t n, const std::string& client, std::vector<uint8_t>& out);
  uint8_t device_identification(const uint8_t* pdu, size_t n, std::vector<uint8_t>& out) const;
  uint8_t server_id(size_t n, std::vector<uint8_t>& out) const;

  LoadedModule& module_;
  const RegisterMap& map_;
  bool lock_step_;
  ServeLog* log_;
  ServeIdentity identity_;
  ServeStats& stats_;
  std::vector<uint8_t> coils_, discrete_;
  std::vector<uint16_t> holding_, input_;
  std::vector<const RegisterEntry*> coil_entries_, holding_entries_;  // by address
  bool ended_ = false;
  std::string failure_;
};

}  // namespace qvsim
