// Interpreter of initial-value tables.
//
// A table is a u32 total length followed by records, each a tag byte and its
// operands: 0x00 one byte, 0x20 two bytes, 0x40 four bytes written at the
// write position; 0x02 (u8 count) and 0x04 (u16 count) a run of count copies
// of one operand byte. The whole table is walked and checked before the first
// byte is written, so a malformed table leaves the area as it was.
#include <cstring>

#include "qv32/qvbifoff_host.h"
#include "qv32/runtime_functions.h"

namespace {

struct Area {
  const void* base;
  uint32_t size;
};

Area g_areas[QVBIF_MAX_AREAS] = {};
uint32_t g_last_error = QVBIF_OK;

struct Record {
  uint32_t length;        // bytes of the record in the table
  uint32_t advance;       // bytes it covers in the area
  const uint8_t* values;  // the bytes a value record writes, null for a run
  uint8_t fill;           // the byte a run writes
};

uint32_t read_u16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t read_u32(const uint8_t* p) { return read_u16(p) | read_u16(p + 2) << 16; }

// Decodes the record at pos; false, with the reason in error, for an unknown
// tag or a record that runs past the total length.
bool decode(const uint8_t* table, uint32_t pos, uint32_t total, Record& out, uint32_t& error) {
  const uint8_t* operands = table + pos + 1;
  uint32_t length = 0;
  switch (table[pos]) {
    case 0x00: length = 2; break;
    case 0x20: length = 3; break;
    case 0x40: length = 5; break;
    case 0x02: length = 3; break;
    case 0x04: length = 4; break;
    default: error = QVBIF_E_TAG; return false;
  }
  if (length > total - pos) {
    error = QVBIF_E_TRUNCATED;
    return false;
  }
  switch (table[pos]) {
    case 0x02: out = {length, operands[0], nullptr, operands[1]}; break;
    case 0x04: out = {length, read_u16(operands), nullptr, operands[2]}; break;
    default: out = {length, length - 1, operands, 0}; break;  // the value bytes follow the tag
  }
  return true;
}

// The bytes from data to the end of the registered area that contains it;
// -1 when no registered area contains data.
int64_t room_at(const void* data) {
  const auto at = reinterpret_cast<uintptr_t>(data);
  for (const Area& a : g_areas) {
    const auto base = reinterpret_cast<uintptr_t>(a.base);
    if (a.size != 0 && at >= base && at - base < a.size) return int64_t{a.size} - static_cast<int64_t>(at - base);
  }
  return -1;
}

uint32_t validate(const uint8_t* table, const void* data) {
  if (table == nullptr || data == nullptr) return QVBIF_E_NULL;
  const uint32_t total = read_u32(table);
  if (total < 4) return QVBIF_E_SHORT;
  uint64_t covered = 0;
  for (uint32_t pos = 4; pos < total;) {
    Record r{};
    uint32_t error = QVBIF_OK;
    if (!decode(table, pos, total, r, error)) return error;
    covered += r.advance;
    pos += r.length;
  }
  if (const int64_t room = room_at(data); room >= 0 && covered > static_cast<uint64_t>(room)) return QVBIF_E_OVERFLOW;
  return QVBIF_OK;
}

// Writes a table that validate() accepted.
void apply(const uint8_t* table, uint8_t* data) {
  const uint32_t total = read_u32(table);
  uint32_t at = 0;
  for (uint32_t pos = 4; pos < total;) {
    Record r{};
    uint32_t unused = 0;
    decode(table, pos, total, r, unused);
    if (r.values != nullptr) std::memcpy(data + at, r.values, r.advance);
    else std::memset(data + at, r.fill, r.advance);
    at += r.advance;
    pos += r.length;
  }
}

}  // namespace

extern "C" {

QV_EXPORT uint32_t QV_CDECL QV_fr_init(const void* table, void* instanceData, uint32_t /*flag*/) {
  const auto* bytes = static_cast<const uint8_t*>(table);
  g_last_error = validate(bytes, instanceData);
  if (g_last_error == QVBIF_OK) apply(bytes, static_cast<uint8_t*>(instanceData));
  return g_last_error;
}

QV_EXPORT uint32_t QV_CDECL qvbif_register_area(const void* base, uint32_t size) {
  for (Area& a : g_areas) {
    if (a.base == base) {
      a.size = size;
      if (size == 0) a.base = nullptr;
      return QVBIF_OK;
    }
  }
  if (size == 0) return QVBIF_OK;
  for (Area& a : g_areas) {
    if (a.base == nullptr) {
      a = {base, size};
      return QVBIF_OK;
    }
  }
  return QVBIF_E_AREAS;
}

QV_EXPORT uint32_t QV_CDECL qvbif_last_error(void) { return g_last_error; }

QV_EXPORT const char* QV_CDECL qvbif_error_text(uint32_t code) {
  switch (code) {
    case QVBIF_OK: return "no error";
    case QVBIF_E_NULL: return "table or data address is null";
    case QVBIF_E_SHORT: return "table length is below 4 bytes";
    case QVBIF_E_TAG: return "table holds a record with an unknown tag";
    case QVBIF_E_TRUNCATED: return "a table record runs past the table's length";
    case QVBIF_E_OVERFLOW: return "the table writes past the end of the data area";
    case QVBIF_E_AREAS: return "too many data areas registered";
    default: return "unknown error";
  }
}

}  // extern "C"
