/*
 * Builds the texts an editor shows for a variable of the map, a status value or a duration.
 * describe writes the longest one: it joins the variable's own fields with force_text and, for a
 * block's STATUS byte, the bits that status_bits_of finds and decode_status words. detail_of gives
 * a single line from the same type, role and unit. No function here keeps state; they read the map
 * and return new strings.
 */
#include "lsp_names.h"

#include <cstdio>
#include <numeric>

#include "force_points.h"
#include "literal.h"
#include "values.h"

namespace qvsim::lsp {

std::string detail_of(const VariableMap&, const Variable& v) {
  std::string d = std::string(type_name(v.type)) + " " + role_name(v.role);
  const std::string unit = unit_of(v);
  if (!unit.empty()) d += " " + unit;
  return d;
}

std::string force_text(const VariableMap& map, const Variable& v) {
  std::string why;
  // why is read only when no point comes back; it then carries the reason into the text.
  const auto point = force_point(map, v, why);
  if (!point) return "cannot be forced: " + why;
  switch (point->kind) {
    case ForcePoint::BeforeCycle: return "forced before every cycle";
    case ForcePoint::BlockEntry: {
      const BlockInstance* b = map.block_of(v);
      return "forced at " + (b ? b->name : std::string("its block")) + "'s own entry report, after the caller wrote its inputs";
    }
    case ForcePoint::ElementExit: {
      const ElementInfo* e = map.element_at(point->offset);
      const std::string code = e ? " (" + map.code_name(e->code) + ")" : "";
      return "forced at its element's Exit" + code + ", before any output copy reads it";
    }
  }
  return "";
}

std::string describe(const VariableMap& map, const Variable& v) {
  char offset[32];
  std::snprintf(offset, sizeof offset, "0x%03X", static_cast<unsigned>(v.offset));
  std::string out = "**" + v.name + "** `" + type_name(v.type) + "` " + role_name(v.role) + ": " + role_text(v.role);
  out += "\n\noffset " + std::string(offset) + ", " + std::to_string(v.size) + " bytes; initial value `" +
         literal(Value{v.type, v.initial}) + "`";
  const std::string unit = unit_of(v);
  if (!unit.empty()) out += "; unit " + unit;
  if (!v.meaning.empty()) out += "\n\n" + v.meaning;
  if (!v.feeds.empty()) out += "\n\nfed by: " + v.feeds;
  const std::string set = why_not_settable(map, v);
  out += "\n\n" + (set.empty() ? std::string("set: takes effect (a host variable)") : "set: refused, " + set);
  out += "\n\nforce: " + force_text(map, v);
  if (const auto* bits = status_bits_of(map, v)) {
    out += "\n\nstatus bits:";
    // Each bit is decoded with its own mask as the value, so decode_status returns just that bit's
    // entry and no remainder: a bit 0x04 gives "16#04 " and its meaning.
    for (const StatusBit& b : *bits) out += "\n- " + decode_status({b}, b.bit) + (b.invalidates ? " (invalidates)" : "");
  }
  return out;
}

// The result is null for a variable that is not a Byte named STATUS or has no block. Otherwise it
// is the map's own answer for the block's record, so callers must test it before use.
const std::vector<StatusBit>* status_bits_of(const VariableMap& map, const Variable& v) {
  if (v.type != VarType::Byte || map.local_name(v) != "STATUS") return nullptr;
  const BlockInstance* b = map.block_of(v);
  return b ? map.status_bits(b->record) : nullptr;
}

std::string decode_status(const std::vector<StatusBit>& bits, uint64_t raw) {
  std::string out;
  uint64_t known = 0;
  for (const StatusBit& bit : bits) {
    known |= bit.bit;
    if (!(raw & bit.bit)) continue;
    char head[16];
    std::snprintf(head, sizeof head, "16#%02X ", static_cast<unsigned>(bit.bit & 0xFFu));
    out += (out.empty() ? "" : "; ") + std::string(head) + bit.meaning;
  }
  // Set bits that no entry names are gathered into one last item. With only 0x04 known, a raw 0x84
  // gives the entry for 16#04, then "16#80 no status bit of this block".
  if (raw & ~known) {
    char rest[48];
    std::snprintf(rest, sizeof rest, "16#%02X no status bit of this block", static_cast<unsigned>(raw & ~known & 0xFFu));
    out += (out.empty() ? "" : "; ") + std::string(rest);
  }
  return out.empty() ? "no bit set: the value is valid" : out;
}

std::string describe_duration(int64_t ns, int64_t period) {
  std::string out = "**" + format_duration(ns) + "**: ";
  // period must not be zero, since the remainder and the quotient both divide by it.
  if (ns % period == 0) {
    const int64_t n = ns / period;
    out += std::to_string(n) + (n == 1 ? " cycle" : " cycles") + " at " + format_duration(period);
  } else {
    out += "not a whole number of cycles at " + format_duration(period);
  }
  // Whole ticks exactly when ns x ticks/s is a multiple of 10^9.
  const int64_t ticks = ticks_for_ns(ns);
  // The divisor is the shortest time that holds a whole number of ticks. At 1000 ticks a second,
  // for example, the gcd with 10^9 is 1000, so ns must be a multiple of 1000000.
  const bool whole = ns % (kNsPerSecond / std::gcd(kTicksPerSecond, kNsPerSecond)) == 0;
  out += "; " + std::to_string(ticks) + (whole ? " ticks" : " ticks and a fraction (not whole ticks: refused as a TIME)");
  return out;
}

}  // namespace qvsim::lsp
