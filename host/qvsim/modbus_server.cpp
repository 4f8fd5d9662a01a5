/*
 * Serves a loaded program's variables to Modbus TCP clients and runs the program's cycles in the
 * same loop. listen() must succeed before run(), because it opens the socket and allocates the
 * tables run() reads. A round of run() polls the sockets, lets serve() take whole requests off
 * each client's stream and handle() answer them, then starts a cycle if one is due. Client writes
 * go through the tables into the module, and publish() carries results back. The clients share one
 * libmodbus context, so it is pointed at a client's socket before it reads or replies.
 */
#include "modbus_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "values.h"

namespace qvsim {

namespace {

modbus_t* ctx(void* p) { return static_cast<modbus_t*>(p); }
modbus_mapping_t* tables(void* p) { return static_cast<modbus_mapping_t*>(p); }

// The high byte comes first on the wire: bytes 01 F4 give 0x01F4, which is 500.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A Modbus TCP request is an MBAP header (transaction, protocol 0, length
// of what follows, unit) and the PDU; the length tells when it is whole.
constexpr int kHeader = 7, kMaxFrame = MODBUS_TCP_MAX_ADU_LENGTH;

// Gives "address:port" for the log, or "?" when the system cannot name the peer.
std::string peer_of(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return "?";
  char ip[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

void Lateness::add(int64_t ns) {
  // A negative lateness counts as on time, which also keeps the bucket index below from going
  // negative.
  ns = std::max<int64_t>(ns, 0);
  max_ns = std::max(max_ns, ns);
  // 25,000 ns goes to bucket 2. 250 ms would be bucket 25,000, so it is clamped to the last one,
  // kBuckets, which collects whatever is 100 ms or later.
  ++counts[static_cast<size_t>(std::min(ns / kStepNs, kBuckets))];
  ++samples;
}

int64_t Lateness::percentile(double p) const {
  if (samples == 0) return 0;
  // The rank, counted from 1, of the wanted sample: p = 0.5 with 101 samples gives 51. p must lie
  // between 0 and 1.
  const auto want = static_cast<uint64_t>(p * static_cast<double>(samples - 1)) + 1;
  uint64_t seen = 0;
  // Counts are summed until they reach that rank. Bucket 3 reports 40,000 ns, its upper edge, but
  // never more than the largest lateness recorded.
  for (size_t i = 0; i < counts.size(); ++i)
    if ((seen += counts[i]) >= want) return std::min<int64_t>(static_cast<int64_t>(i + 1) * kStepNs, max_ns);
  return max_ns;
}

// The entries of clients_ own their sockets: code that drops one must close fd as well as delete
// the object.
struct ModbusServer::Client {
  int fd;
  std::string peer;
  int64_t partial_since = -1;  // when half a request arrived, or -1
};

ModbusServer::ModbusServer(LoadedModule& module, const RegisterMap& map, ServeOptions options)
    : module_(module), map_(map), options_(std::move(options)) {
  // A slot stays null where the map has no entry. The pointers lead into map.entries, so the map
  // must outlive the server and its entries must not move.
  coils_.assign(map.size[static_cast<int>(ModbusTable::Coil)], nullptr);
  holding_.assign(map.size[static_cast<int>(ModbusTable::Holding)], nullptr);
  for (const RegisterEntry& e : map.entries) {
    if (e.table == ModbusTable::Coil) coils_[e.address] = &e;
    if (e.table == ModbusTable::Holding) holding_[e.address] = &e;
  }
}

ModbusServer::~ModbusServer() {
  // modbus_free does not close these sockets, so they are closed by hand. The checks below matter
  // because listen() may have stopped halfway or not been called.
  for (Client* c : clients_) {
    ::close(c->fd);
    delete c;
  }
  if (listener_ >= 0) ::close(listener_);
  if (mapping_) modbus_mapping_free(tables(mapping_));
  if (ctx_) modbus_free(ctx(ctx_));
}

// The steady clock does not jump when the system time is set, which would upset the cycle schedule
// and the stall limit.
int64_t ModbusServer::now_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// On failure, whatever was already created stays in the members for the destructor to release.
bool ModbusServer::listen(std::string& error) {
  in_addr parsed{};
  if (inet_pton(AF_INET, options_.address.c_str(), &parsed) != 1) {
    error = "--listen '" + options_.address + "' is not an IPv4 address";
    return false;
  }
  ctx_ = modbus_new_tcp(options_.address.c_str(), options_.port);
  if (!ctx_) {
    error = std::string("cannot start Modbus TCP: ") + modbus_strerror(errno);
    return false;
  }
  // A request is only read once it is whole; these bound what an
  // inconsistent one (a header that promises more than its function needs)
  // can cost.
  modbus_set_byte_timeout(ctx(ctx_), 0, 2000);
  modbus_set_indication_timeout(ctx(ctx_), 0, 2000);
  listener_ = modbus_tcp_listen(ctx(ctx_), static_cast<int>(options_.max_clients));
  if (listener_ < 0) {
    error = "cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " + modbus_strerror(errno);
    return false;
  }
  // run() accepts connections until accept() fails; on a blocking listener that loop would hang
  // once the queue is empty.
  fcntl(listener_, F_SETFL, fcntl(listener_, F_GETFL) | O_NONBLOCK);
  sockaddr_in bound{};
  socklen_t n = sizeof bound;
  // Asks for the port really bound, since port 0 leaves the choice to the system.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &n);
  port_ = ntohs(bound.sin_port);

  const auto size = [&](ModbusTable t) { return static_cast<unsigned>(map_.size[static_cast<int>(t)]); };
  // The four tables start at address 0, so an address in a request is directly an index into its
  // array.
  mapping_ = modbus_mapping_new_start_address(0, size(ModbusTable::Coil), 0, size(ModbusTable::DiscreteInput), 0,
                                              size(ModbusTable::Holding), 0, size(ModbusTable::Input));
  if (!mapping_) {
    error = "cannot allocate the register tables";
    return false;
  }
  // The host inputs as the program starts with them; the results after
  // initialisation.
  modbus_mapping_t* t = tables(mapping_);
  for (const RegisterEntry& e : map_.entries) {
    if (!e.var) continue;
    const uint64_t raw = module_.read(*e.var).raw;
    if (e.table == ModbusTable::Coil) t->tab_bits[e.address] = raw ? 1 : 0;
    if (e.table == ModbusTable::Holding) t->tab_registers[e.address] = static_cast<uint16_t>(raw);
  }
  // RUN starts out set, so real-time cycles go on without a client asking for them.
  t->tab_bits[kRunCoil] = 1;
  publish();
  return true;
}

void ModbusServer::publish() {
  modbus_mapping_t* t = tables(mapping_);
  const uint64_t cycles = module_.cycles();
  const auto time = static_cast<uint64_t>(module_.time_ns());
  // A 64-bit value fills four registers, high word first: 70,000 cycles read as 0, 0, 1, 4464.
  for (int k = 0; k < 4; ++k) {
    t->tab_input_registers[kCycleRegisters + k] = static_cast<uint16_t>(cycles >> (48 - 16 * k));
    t->tab_input_registers[kTimeRegisters + k] = static_cast<uint16_t>(time >> (48 - 16 * k));
  }
  for (const RegisterEntry& e : map_.entries) {
    // Writable entries hold what clients wrote, so program values are not copied over them.
    if (!e.var || e.writable) continue;
    const uint64_t raw = module_.read(*e.var).raw;
    if (e.table == ModbusTable::DiscreteInput) {
      t->tab_input_bits[e.address] = raw ? 1 : 0;
    } else if (e.count == 2) {  // high word first
      t->tab_input_registers[e.address] = static_cast<uint16_t>(raw >> 16);
      t->tab_input_registers[e.address + 1] = static_cast<uint16_t>(raw);
    } else {
      t->tab_input_registers[e.address] = static_cast<uint16_t>(raw);
    }
  }
}

void ModbusServer::cycle() {
  // Nothing clears ended_ again, so no later cycle starts, and the tables keep the values of the
  // last completed one.
  if (!module_.cycle()) {
    ended_ = true;  // simulated time or the runtime clock would pass its largest value
    return;
  }
  ++stats_.cycles;
  if (options_.log) options_.log->cycles(1);
  publish();
}

// Returns false when the client is to be dropped. An exception reply that could be sent counts as
// an answer and keeps the client.
bool ModbusServer::handle(Client& c, const uint8_t* q, int length) {
  modbus_t* m = ctx(ctx_);
  modbus_mapping_t* t = tables(mapping_);
  const int off = modbus_get_header_length(m);
  ++stats_.requests;
  if (length < off + 1) return false;
  const uint8_t function = q[off];
  const uint16_t address = length >= off + 3 ? be16(q + off + 1) : 0;

  // The writes: which table and range, and whether the request is well
  // formed (a malformed one is answered by the library, and writes nothing).
  bool coil = false, well_formed = false;
  uint16_t first = address, count = 1, first_value = 0;
  switch (function) {
    case MODBUS_FC_WRITE_SINGLE_COIL:
      coil = true;
      well_formed = length >= off + 5;
      first_value = well_formed ? be16(q + off + 3) : 0;
      // The protocol defines just these two values for a single coil, on and off.
      well_formed = well_formed && (first_value == 0xFF00 || first_value == 0x0000);
      break;
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
      well_formed = length >= off + 5;
      first_value = well_formed ? be16(q + off + 3) : 0;
      break;
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
      coil = true;
      count = length >= off + 6 ? be16(q + off + 3) : 0;
      // The byte count must match the number of coils, and the bytes must be there: 10 coils need
      // (10 + 7) / 8 = 2.
      well_formed = count >= 1 && count <= MODBUS_MAX_WRITE_BITS && length >= off + 6 + (count + 7) / 8 &&
                    q[off + 5] == (count + 7) / 8;
      break;
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
      count = length >= off + 6 ? be16(q + off + 3) : 0;
      well_formed = count >= 1 && count <= MODBUS_MAX_WRITE_REGISTERS && length >= off + 6 + 2 * count &&
                    q[off + 5] == 2 * count;
      first_value = well_formed ? be16(q + off + 6) : 0;
      break;
    case MODBUS_FC_MASK_WRITE_REGISTER:
    case MODBUS_FC_WRITE_AND_READ_REGISTERS:
      // Writes that read or combine: refused on this server's inputs, where
      // each written value must be a plain one (and is logged as such).
      ++stats_.refused;
      return modbus_reply_exception(m, q, MODBUS_EXCEPTION_ILLEGAL_FUNCTION) > 0;
    default:  // reads and the rest: the library answers
      return modbus_reply(m, q, length, t) > 0;
  }
  if (!well_formed) return modbus_reply(m, q, length, t) > 0;  // the library's exception 03
  const size_t table = coil ? coils_.size() : holding_.size();
  // Added as size_t, so 65535 + 2 gives 65537 and not a small wrapped address that would pass the
  // test.
  if (static_cast<size_t>(first) + count > table) {
    ++stats_.refused;
    return modbus_reply_exception(m, q, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS) > 0;
  }
  // The step register takes a count of cycles in lock-step only, and while
  // the cycles run.
  const bool step = !coil && first == kStepRegister;
  if (step && first_value != 0 && (!options_.lock_step || !t->tab_bits[kRunCoil] || ended_)) {
    ++stats_.refused;
    return modbus_reply_exception(m, q, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE) > 0;
  }
  // The library stores the values in the tables and sends the reply in one call; the loop below
  // then takes the values from the tables.
  if (modbus_reply(m, q, length, t) <= 0) return false;

  ++stats_.writes;
  // Read before any step cycles run, so the writes of one request are logged with the same time
  // and cycle.
  const int64_t time = module_.time_ns();
  const uint64_t cycles = module_.cycles();
  for (uint16_t a = first; a < first + count; ++a) {
    const RegisterEntry* e = coil ? coils_[a] : holding_[a];
    const uint64_t raw = coil ? t->tab_bits[a] : t->tab_registers[a];
    if (e && e->var) {
      module_.write(*e->var, raw);
      if (options_.log) options_.log->write(e->name, format_value(module_.read(*e->var)), time, cycles, c.peer);
    } else if (coil && a == kRunCoil) {
      if (options_.log)
        options_.log->note(std::string(raw ? "RUN set: cycles run" : "RUN cleared: cycles stopped") + " (client " + c.peer + ")");
    }
  }
  // The reply has already gone out, but the client's next request is not read until these cycles
  // are done, so it sees their results. The count stops short if the module ends.
  if (step && t->tab_registers[kStepRegister] != 0) {
    const uint16_t n = t->tab_registers[kStepRegister];
    for (uint16_t k = 0; k < n && !ended_; ++k) cycle();
    t->tab_registers[kStepRegister] = 0;  // done
    if (options_.log) options_.log->write_cycles();
  }
  return true;
}

bool ModbusServer::serve(Client& c, bool hung_up) {
  uint8_t frame[kMaxFrame];
  for (;;) {
    // Peeking leaves the bytes in the socket, so modbus_receive below can read the same request
    // from its start.
    const ssize_t n = recv(c.fd, frame, sizeof frame, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return false;  // closed
    // An empty socket is normal and keeps the client, unless it has hung up and can send nothing
    // more.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? !hung_up : false;
    if (n >= kHeader) {
      const uint16_t protocol = be16(frame + 2), follows = be16(frame + 4);
      // The length counts the unit and function bytes, so it is at least 2, and at most 260 - 6 =
      // 254.
      if (protocol != 0 || follows < 2 || follows > kMaxFrame - 6) return false;  // not Modbus TCP
      // The length leaves out the 6 bytes up to and including itself: a length of 6 means a
      // request of 12 bytes.
      const int whole = 6 + follows;
      if (n >= whole) {
        c.partial_since = -1;
        modbus_set_socket(ctx(ctx_), c.fd);
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        const int got = modbus_receive(ctx(ctx_), query);
        if (got != whole) return false;  // the header's length and the function's disagree
        if (!handle(c, query, got)) return false;
        // A client may send several requests at once, so the loop goes on until no whole one is
        // left.
        continue;
      }
    }
    // Half a request: wait for the rest, unless the client has gone.
    if (hung_up) return false;
    // Set when the first part arrives and then left alone, so sending single bytes does not push
    // the deadline back.
    if (c.partial_since < 0) c.partial_since = now_ns();
    return true;
  }
}

bool ModbusServer::run(std::string& error) {
  const int64_t period = module_.period_ns();
  int64_t next = now_ns() + period;
  std::vector<pollfd> fds;
  while (!(options_.stop && *options_.stop)) {
    const bool cycling = !options_.lock_step && tables(mapping_)->tab_bits[kRunCoil] && !ended_;
    int64_t wait_ns = 200'000'000;  // to look at the stop flag
    if (cycling) wait_ns = std::max<int64_t>(0, next - now_ns());
    if (!cycling) next = now_ns() + period;  // a stopped run starts again a period after RUN is set
    fds.clear();
    fds.push_back({listener_, POLLIN, 0});
    for (Client* c : clients_) fds.push_back({c->fd, static_cast<short>(POLLIN | POLLRDHUP), 0});
    const timespec wait{static_cast<time_t>(wait_ns / 1'000'000'000), static_cast<long>(wait_ns % 1'000'000'000)};
    // ppoll takes nanoseconds, where poll would round the wait to milliseconds. A signal ends it
    // early with EINTR; the revents are then still 0, so no client is served and the stop flag is
    // soon looked at again.
    const int rc = ::ppoll(fds.data(), fds.size(), &wait, nullptr);
    if (rc < 0 && errno != EINTR) {
      error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    if (rc > 0 && (fds[0].revents & POLLIN)) {
      for (;;) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) break;
        if (clients_.size() >= options_.max_clients) {
          ::close(fd);
          ++stats_.turned_away;
          continue;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        clients_.push_back(new Client{fd, peer_of(fd)});
        ++stats_.clients;
      }
    }
    // Clients that take part in this round, by their descriptors.
    const int64_t now = now_ns();
    std::vector<Client*> keep;
    for (Client* c : clients_) {
      // A client accepted in this round is not in fds, so it has no events yet and is first served
      // in the next round.
      short events = 0;
      for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].fd == c->fd) events = fds[i].revents;
      bool ok = true;
      // Whole requests that arrived before a hang-up are still answered; serve() drops the client
      // after them.
      if (events & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) ok = serve(*c, (events & (POLLRDHUP | POLLHUP | POLLERR)) != 0);
      // Computed in 64 bits, because 5000 ms is already 5,000,000,000 ns.
      if (ok && c->partial_since >= 0 && now - c->partial_since > int64_t{options_.stall_ms} * 1'000'000) ok = false;
      if (ok) {
        keep.push_back(c);
      } else {
        ::close(c->fd);
        delete c;
      }
    }
    clients_ = std::move(keep);
    if (cycling && now_ns() >= next) {
      stats_.lateness.add(now_ns() - next);
      cycle();
      // Counted from the due time and not from now, so small delays do not add up.
      next += period;
      // With a 10 ms period and a cycle due at 100 ms, next becomes 110. Ending at 115 lets the
      // next cycle start at once and catch up; ending at 125 is an overrun, and the next one is
      // due at 135.
      if (now_ns() - next > period) {  // more than a period behind: start the schedule again
        ++stats_.overruns;
        next = now_ns() + period;
      }
    }
  }
  return true;
}

}  // namespace qvsim
