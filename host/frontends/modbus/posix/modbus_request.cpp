/*
 * Answers Modbus TCP requests from four in-memory tables and carries writes through to the loaded
 * module. frame_length finds where a request ends; handle takes those bytes, lets one helper build
 * the reply PDU and puts the header before it. Reads touch only the tables, so results show what
 * publish last copied from the module. The helpers return 0, an exception code, or kMisframed, on
 * which handle gives no reply.
 */
#include "modbus_request.h"

#include <modbus/modbus.h>

#include <algorithm>

#include "values.h"

namespace qvsim {

namespace {

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

constexpr uint8_t kIllegalFunction = MODBUS_EXCEPTION_ILLEGAL_FUNCTION, kIllegalAddress = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS,
                  kIllegalValue = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE, kDeviceFailure = MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
constexpr uint8_t kReadDeviceId = 0x2B, kMeiDeviceId = 0x0E, kReportServerId = 0x11;
constexpr size_t kMaxPdu = kMaxFrame - kMbapHeader;
// Not an exception: the header's length and what the function needs disagree.
constexpr uint8_t kMisframed = 0xFF;

// Summed as size_t, so the end of the range cannot wrap at 65536. A range that ends exactly at the
// table's size still fits.
bool past_end(uint16_t first, uint16_t count, size_t table) { return size_t{first} + count > table; }

// The values a write request writes (coils as 0 or 1), checked whole before
// anything of it is applied: 0, or why the request is refused.
uint8_t written_values(uint8_t function, const uint8_t* pdu, size_t n, std::vector<uint16_t>& values) {
  const bool coil = function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_MULTIPLE_COILS;
  const bool single = function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_SINGLE_REGISTER;
  // A single write is function, address and value, 5 bytes. A multiple write has 6 bytes before
  // its data, and n < 6 is tested first so that pdu[5] is not read past the end.
  if (single ? n != 5 : n < 6 || n != size_t{6} + pdu[5]) return kMisframed;
  if (single) {
    const uint16_t v = be16(pdu + 3);
    if (coil && v != 0xFF00 && v != 0x0000) return kIllegalValue;
    values.push_back(coil ? v != 0 : v);
  } else {
    const uint16_t count = be16(pdu + 3);
    const size_t bytes = pdu[5];
    const size_t max = coil ? MODBUS_MAX_WRITE_BITS : MODBUS_MAX_WRITE_REGISTERS;
    // The count and the byte count must agree: 10 coils need (10 + 7) / 8 = 2 bytes, 3 registers
    // need 6.
    if (count < 1 || count > max || bytes != (coil ? (count + 7u) / 8 : 2u * count)) return kIllegalValue;
    // Coils are packed lowest bit first: k = 9 is bit 1 of the second data byte, pdu[7].
    for (uint16_t k = 0; k < count; ++k)
      values.push_back(coil ? (pdu[6 + k / 8] >> (k % 8)) & 1 : be16(pdu + 6 + 2 * k));
  }
  return 0;
}

}  // namespace

void Lateness::add(int64_t ns) {
  // An early start counts as on time. 25'000 ns falls in bucket 2, and anything from 100 ms up
  // shares the last bucket, so the index stays within counts.
  ns = std::max<int64_t>(ns, 0);
  max_ns = std::max(max_ns, ns);
  ++counts[static_cast<size_t>(std::min(ns / kStepNs, kBuckets))];
  ++samples;
}

int64_t Lateness::percentile(double p) const {
  if (samples == 0) return 0;
  // The rank of the wanted sample, from 1: for p = 0.99 and 100 samples, 0.99 * 99 = 98.01 gives
  // the 99th.
  const auto want = static_cast<uint64_t>(p * static_cast<double>(samples - 1)) + 1;
  uint64_t seen = 0;
  for (size_t i = 0; i < counts.size(); ++i)
    if ((seen += counts[i]) >= want) return std::min<int64_t>(static_cast<int64_t>(i + 1) * kStepNs, max_ns);
  return max_ns;
}

ServeIdentity serve_identity(const LoadedModule& module) {
  ServeIdentity id;
  id.product = module.program_name();
  id.revision = "qvsim " QVSIM_VERSION ", module " + module.version_text();
  return id;
}

int frame_length(const uint8_t* data, size_t size) {
  // Tested as soon as four bytes are in, so a foreign protocol is refused without waiting for the
  // rest of a header.
  if (size >= 4 && be16(data + 2) != 0) return -1;  // protocol 0 is Modbus
  if (size < 6) return 0;
  const uint16_t follows = be16(data + 4);           // the unit and the PDU
  // At least the unit and a function code, at most 254 bytes. This is what lets handle read pdu[0]
  // without a check of its own.
  if (follows < 2 || follows > kMaxFrame - 6) return -1;
  return size >= size_t{6} + follows ? 6 + follows : 0;
}

RequestHandler::RequestHandler(LoadedModule& module, const RegisterMap& map, bool lock_step, ServeLog* log,
                               ServeIdentity identity, ServeStats& stats)
    : module_(module), map_(map), lock_step_(lock_step), log_(log), identity_(std::move(identity)), stats_(stats) {
  const auto size = [&](ModbusTable t) { return size_t{map.size[static_cast<int>(t)]}; };
  coils_.assign(size(ModbusTable::Coil), 0);
  discrete_.assign(size(ModbusTable::DiscreteInput), 0);
  holding_.assign(size(ModbusTable::Holding), 0);
  input_.assign(size(ModbusTable::Input), 0);
  // These hold pointers into map.entries, so the map must outlive the handler and its entries must
  // stay where they are. An address without an entry stays null.
  coil_entries_.assign(coils_.size(), nullptr);
  holding_entries_.assign(holding_.size(), nullptr);
  // The host inputs as the program has them; the results as they are.
  for (const RegisterEntry& e : map.entries) {
    if (e.table == ModbusTable::Coil) coil_entries_[e.address] = &e;
    if (e.table == ModbusTable::Holding) holding_entries_[e.address] = &e;
    if (!e.var) continue;
    const uint64_t raw = module_.read(*e.var).raw;
    if (e.table == ModbusTable::Coil) coils_[e.address] = raw ? 1 : 0;
    if (e.table == ModbusTable::Holding) holding_[e.address] = static_cast<uint16_t>(raw);
  }
  // Cycles may run from the start, until a client clears this coil.
  coils_[kRunCoil] = 1;
  publish();
}

void RequestHandler::publish() {
  const uint64_t cycles = module_.cycles();
  const auto time = static_cast<uint64_t>(module_.time_ns());
  // Each 64-bit counter fills four registers, highest word first, with shifts of 48, 32, 16 and 0.
  for (int k = 0; k < 4; ++k) {
    input_[kCycleRegisters + k] = static_cast<uint16_t>(cycles >> (48 - 16 * k));
    input_[kTimeRegisters + k] = static_cast<uint16_t>(time >> (48 - 16 * k));
  }
  for (const RegisterEntry& e : map_.entries) {
    // Writable entries are left out: their tables hold what clients wrote, and write keeps those
    // in step with the program.
    if (!e.var || e.writable) continue;
    const uint64_t raw = module_.read(*e.var).raw;
    if (e.table == ModbusTable::DiscreteInput) {
      discrete_[e.address] = raw ? 1 : 0;
    } else if (e.count == 2) {  // high word first
      input_[e.address] = static_cast<uint16_t>(raw >> 16);
      input_[e.address + 1] = static_cast<uint16_t>(raw);
    } else {
      input_[e.address] = static_cast<uint16_t>(raw);
    }
  }
}

// Runs and counts one cycle without refreshing the tables; the caller publishes, once, after its
// last cycle. ended_ stays set, so after the first failure the module is not asked again.
bool RequestHandler::run_cycle() {
  if (ended_ || !module_.cycle()) {
    ended_ = true;  // simulated time or the runtime clock would pass its largest value
    return false;
  }
  ++stats_.cycles;
  if (log_) log_->cycles(1);
  return true;
}

bool RequestHandler::cycle() {
  const bool ran = run_cycle();
  if (ran) publish();
  return ran;
}

// size must be a length that frame_length returned, or the subtraction below could wrap. Nothing
// is appended to reply until the request is known to be well framed.
bool RequestHandler::handle(const uint8_t* q, size_t size, const std::string& client, std::vector<uint8_t>& reply) {
  ++stats_.requests;
  const uint8_t* pdu = q + kMbapHeader;
  const size_t n = size - kMbapHeader;  // at least the function code
  const uint8_t function = pdu[0];
  std::vector<uint8_t> out{function};
  uint8_t exception = 0;
  switch (function) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS: exception = read_bits(function, pdu, n, out); break;
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS: exception = read_registers(function, pdu, n, out); break;
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: exception = write(function, pdu, n, client, out); break;
    case kReadDeviceId: exception = device_identification(pdu, n, out); break;
    case kReportServerId: exception = server_id(n, out); break;
    default:
      // Mask-write and write-read among them: each value written to this
      // server's inputs must be a plain one (and is logged as such).
      exception = kIllegalFunction;
  }
  if (exception == kMisframed) return false;
  if (exception) {
    ++stats_.refused;
    // Drops whatever a helper had put in out. Function 3 refused with code 2 answers 0x83, 0x02.
    out = {static_cast<uint8_t>(function | 0x80), exception};
  }
  // The MBAP header: the request's transaction, protocol and unit.
  reply.insert(reply.end(), q, q + 4);
  // The length field counts the unit byte as well as the PDU.
  put16(reply, static_cast<uint16_t>(out.size() + 1));
  reply.push_back(q[6]);
  reply.insert(reply.end(), out.begin(), out.end());
  return true;
}

uint8_t RequestHandler::read_bits(uint8_t function, const uint8_t* pdu, size_t n, std::vector<uint8_t>& out) const {
  if (n != 5) return kMisframed;
  const uint16_t first = be16(pdu + 1), count = be16(pdu + 3);
  if (count < 1 || count > MODBUS_MAX_READ_BITS) return kIllegalValue;
  const std::vector<uint8_t>& table = function == MODBUS_FC_READ_COILS ? coils_ : discrete_;
  if (past_end(first, count, table.size())) return kIllegalAddress;
  out.push_back(static_cast<uint8_t>((count + 7) / 8));
  // A new byte starts at every eighth bit, and unused high bits of the last one stay 0: 10 bits
  // give 2 bytes, with 6 bits spare.
  for (uint16_t k = 0; k < count; ++k) {
    if (k % 8 == 0) out.push_back(0);
    if (table[first + k]) out.back() |= static_cast<uint8_t>(1 << (k % 8));
  }
  return 0;
}

uint8_t RequestHandler::read_registers(uint8_t function, const uint8_t* pdu, size_t n, std::vector<uint8_t>& out) const {
  if (n != 5) return kMisframed;
  const uint16_t first = be16(pdu + 1), count = be16(pdu + 3);
  if (count < 1 || count > MODBUS_MAX_READ_REGISTERS) return kIllegalValue;
  const std::vector<uint16_t>& table = function == MODBUS_FC_READ_HOLDING_REGISTERS ? holding_ : input_;
  if (past_end(first, count, table.size())) return kIllegalAddress;
  // The limit of 125 registers keeps this at 250 or less, within its one byte.
  out.push_back(static_cast<uint8_t>(2 * count));
  for (uint16_t k = 0; k < count; ++k) put16(out, table[first + k]);
  return 0;
}

// Everything that can be refused from the request alone is checked first. Then the program is
// written, then the log, and the tables only when the log has accepted, so a failed flush needs
// only the program's values put back.
uint8_t RequestHandler::write(uint8_t function, const uint8_t* pdu, size_t n, const std::string& client,
                              std::vector<uint8_t>& out) {
  // What the request writes: its table, first address and values.
  const bool coil = function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_MULTIPLE_COILS;
  std::vector<uint16_t> values;
  if (const uint8_t refused = written_values(function, pdu, n, values)) return refused;
  const uint16_t first = be16(pdu + 1);
  const auto count = static_cast<uint16_t>(values.size());
  if (past_end(first, count, coil ? coils_.size() : holding_.size())) return kIllegalAddress;
  // The step register takes a count of cycles in lock-step only, and while
  // the cycles run.
  const bool step = !coil && first == kStepRegister && values[0] != 0;
  if (step && (!lock_step_ || !running())) return kIllegalValue;

  // Into the program, and into the log, or (when the log refuses it) into
  // neither.
  struct Change {
    const Variable* var;
    uint64_t before;
  };
  std::vector<Change> changes;
  std::vector<std::string> lines;
  for (uint16_t k = 0; k < count; ++k) {
    const RegisterEntry* e = coil ? coil_entries_[first + k] : holding_entries_[first + k];
    // An address without a variable, such as the RUN coil's, is kept in the table only.
    if (!e || !e->var) continue;
    // The old value must be read before the write, for undo.
    changes.push_back({e->var, module_.read(*e->var).raw});
    module_.write(*e->var, values[k]);
  }
  // coils_ still holds the old state here; setting RUN when it is already set adds no note.
  const bool run_changes = coil && first == kRunCoil && values[0] != coils_[kRunCoil];
  const auto undo = [&] {
    for (const Change& c : changes) module_.write(*c.var, c.before);
  };
  if (log_) {
    const int64_t time = module_.time_ns();
    const uint64_t cycles = module_.cycles();
    // Logs the value read back from the program, not the one in the request.
    for (const Change& c : changes) log_->write(c.var->name, format_value(module_.read(*c.var)), time, cycles, client);
    if (run_changes)
      log_->note(std::string(values[0] ? "RUN set: cycles run" : "RUN cleared: cycles stopped") + " (client " + client + ")");
    if (!log_->flush()) {
      undo();
      failure_ = log_->error();
      return kDeviceFailure;
    }
  }
  ++stats_.writes;
  for (uint16_t k = 0; k < count; ++k) {
    if (coil) coils_[first + k] = static_cast<uint8_t>(values[k]);
    else holding_[first + k] = values[k];
  }
  if (step) {
    // No request is served between these cycles: the tables show the last.
    for (uint16_t k = 0; k < values[0] && run_cycle(); ++k) {
    }
    publish();
    holding_[kStepRegister] = 0;  // done
    if (log_ && !log_->write_cycles()) failure_ = log_->error();
  }
  // Both kinds of write answer with the same four bytes of their request.
  out.insert(out.end(), pdu + 1, pdu + 5);  // the address and the value or count
  return 0;
}

uint8_t RequestHandler::device_identification(const uint8_t* pdu, size_t n, std::vector<uint8_t>& out) const {
  // Basic identification (vendor, product code, revision), in a stream or
  // one object at a time; a device with only the basic objects answers the
  // regular and extended streams with them.
  if (n < 2 || pdu[1] != kMeiDeviceId) return kIllegalFunction;
  if (n != 4) return kMisframed;
  const uint8_t code = pdu[2], object = pdu[3];
  if (code < 1 || code > 4) return kIllegalValue;
  const std::string* objects[] = {&identity_.vendor, &identity_.product, &identity_.revision};
  if (code == 4 && object > 2) return kIllegalAddress;
  // Code 4 asks for one object. The others run from the given object to the last, or from 0 if it
  // is past the end: code 1 with object 1 answers objects 1 and 2.
  const uint8_t from = code == 4 ? object : object > 2 ? 0 : object, to = code == 4 ? object : 2;
  out.insert(out.end(), {kMeiDeviceId, code, 0x81, 0x00, 0x00, static_cast<uint8_t>(to - from + 1)});
  for (uint8_t id = from; id <= to; ++id) {
    // Cut to 64 bytes, so three objects take at most 7 + 3 * 66 = 205 bytes and fit in one PDU.
    const std::string text = objects[id]->substr(0, 64);
    out.push_back(id);
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
  return 0;
}

uint8_t RequestHandler::server_id(size_t n, std::vector<uint8_t>& out) const {
  if (n != 1) return kMisframed;
  // Leaves room for the function code, the byte count, the server id and the run indicator: 253 -
  // 4 = 249 bytes of text, so the count below is at most 251.
  const std::string text = (identity_.vendor + " " + identity_.product + " " + identity_.revision).substr(0, kMaxPdu - 4);
  out.push_back(static_cast<uint8_t>(text.size() + 2));
  out.push_back(0x01);                          // server id
  out.push_back(running() ? 0xFF : 0x00);       // run indicator: the cycles run
  out.insert(out.end(), text.begin(), text.end());
  return 0;
}

}  // namespace qvsim
