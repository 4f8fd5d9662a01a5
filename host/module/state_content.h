// Whether a state file's content is sound, beyond being whole: its checksum
// proves only that no byte was lost or changed by accident, so a state that
// was edited by hand (and resealed) is checked as strictly as the values a
// scenario writes. Nothing of it is used before it passes.
#pragma once

#include <cstdint>
#include <string>

#include "state.h"
#include "variable_map.h"

namespace qvsim {

// Empty when the state can be loaded as it stands, else why not: values
// outside their type, forces and ramps on names that cannot take them, a
// time, clock or cycle count that no run could have reached or that leaves
// no room for one more cycle, error counts that do not add up.
std::string state_content_fault(const SimState& s, const VariableMap& map);

// The largest file a state of this module and map can be: the instance data
// and its identity, and at most one force and one ramp per variable, and the
// error counts; a larger file is refused before it is read.
uint64_t largest_state_file(const ModuleIdentity& id, const VariableMap& map);

}  // namespace qvsim
