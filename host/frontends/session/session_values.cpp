/*
 * Turns a variable's raw bits into JSON: a typed value, and around it a description with type,
 * exact bits and text.
 */
#include "session_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace qvsim::session {

nlohmann::json typed(const Value& v) {
  switch (v.type) {
    case VarType::Bool: return (v.raw & 0xFFu) != 0;  // the program reads any non-zero byte as TRUE
    case VarType::Byte:
    case VarType::Usint:
    case VarType::Uint: return v.raw;
    // The cast keeps the low 16 bits and their sign: 0xFFFF becomes -1.
    case VarType::Int: return static_cast<int16_t>(v.raw);
    case VarType::Dint: return static_cast<int32_t>(v.raw);
    case VarType::Time: return static_cast<int64_t>(v.raw);
    case VarType::Real: {
      float f = 0;
      const auto bits = static_cast<uint32_t>(v.raw);
      std::memcpy(&f, &bits, sizeof f);
      // JSON has no number for NaN or the infinities, so they are answered as strings.
      if (std::isnan(f)) return "nan";
      if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
      return static_cast<double>(f);  // exactly the float's value
    }
  }
  return nullptr;
}

nlohmann::json described(const Variable& var, const Value& v) {
  char bits[32];
  // Two hex digits for each byte of the variable: 5 in a two-byte variable gives "0x0005".
  std::snprintf(bits, sizeof bits, "0x%0*llX", static_cast<int>(2 * var.size), static_cast<unsigned long long>(v.raw));
  return {{"type", type_name(var.type)}, {"value", typed(v)}, {"bits", bits}, {"text", format_value(v)}};
}

}  // namespace qvsim::session
