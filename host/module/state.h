// The whole state of a simulation, everything that determines its later
// cycles and reports: the instance data (every timer record in it), the
// runtime clock and simulated time, the period, the forced values (in-cycle
// ones included), ramps under way and the error counts. Kept in memory by
// the scenario's snapshot and restore, and in a small binary file by
// --save-state and --load-state:
//
//   "QVSTATE" NUL, u32 format version, the module's identity (version
//   record text, program name, instance data size, a checksum of the data
//   layout), the content, and a checksum of all that comes before it.
// Integers are little-endian; strings are a u32 length and their bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "variable_map.h"

namespace qvsim {

// The longest name and the most items of one kind a state file may hold.
inline constexpr uint32_t kStateLongestString = 4096;
inline constexpr uint32_t kStateMostItems = 100000;

struct SimState {
  std::vector<uint8_t> data;
  int64_t clock_start = 0, elapsed_ns = 0, period_ns = 0;
  uint64_t cycles = 0;
  struct Force {
    std::string name;
    uint64_t raw;
  };
  std::vector<Force> forces;
  struct Ramp {
    std::string name;
    uint64_t from, to, cycles, done;
  };
  std::vector<Ramp> ramps;
  std::map<uint32_t, uint32_t> errors_total, errors_since_check;
};

// Who a state belongs to: a state file of another module or layout is refused.
class LoadedModule;

struct ModuleIdentity {
  std::string version_record, program;
  uint32_t data_size = 0;
  uint64_t layout_checksum = 0;
};
uint64_t layout_checksum(const VariableMap& map);
// What a state written by this module over this map says of them.
ModuleIdentity module_identity(const LoadedModule& module, const VariableMap& map);

bool write_state(const std::string& path, const SimState& state, const ModuleIdentity& id, std::string& error);
// Reads a whole state file and checks it before anything is used: nullopt,
// with the reason, for a damaged, truncated, foreign or unsound file, or
// one that is no regular file or larger than a state of this module.
std::optional<SimState> read_state(const std::string& path, const ModuleIdentity& id, const VariableMap& map,
                                   std::string& error);
// The same for a state file's bytes, path naming them in messages.
std::optional<SimState> parse_state(const std::vector<uint8_t>& bytes, const ModuleIdentity& id, const VariableMap& map,
                                    const std::string& path, std::string& error);
// The bytes of a state file (write_state writes them).
std::vector<uint8_t> state_bytes(const SimState& state, const ModuleIdentity& id);

}  // namespace qvsim
