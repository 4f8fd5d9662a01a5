// What the language server says about a name of the map, a value of it and
// a duration: for completion's details and for hover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "variable_map.h"

namespace qvsim::lsp {

// "REAL result %": type, role and unit, one line.
std::string detail_of(const VariableMap& map, const Variable& v);
// Its type, role, offset, initial value, meaning, what feeds it, whether a
// set takes effect and where a force does (Markdown).
std::string describe(const VariableMap& map, const Variable& v);
// Where a force of v takes effect in the cycle, or why it cannot.
std::string force_text(const VariableMap& map, const Variable& v);

// The status bits of v when it is a block's STATUS byte (else empty).
const std::vector<StatusBit>* status_bits_of(const VariableMap& map, const Variable& v);
// A status value's bits: "16#04 a channel is not valid; 16#08 ..." ("no bit set").
std::string decode_status(const std::vector<StatusBit>& bits, uint64_t raw);

// A duration in cycles of the period and in ticks, and whether it is
// whole in each (Markdown).
std::string describe_duration(int64_t ns, int64_t period);

}  // namespace qvsim::lsp
