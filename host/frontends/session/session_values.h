// Values as a session answers them: typed for the client (BOOL true or
// false, whole numbers as integers, REAL as the exact number of its float
// or "nan", "inf", "-inf", TIME as its ticks), with its exact bits and the
// text a scenario shows.
#pragma once

#include <nlohmann/json.hpp>

#include "values.h"
#include "variable_map.h"

namespace qvsim::session {

nlohmann::json typed(const Value& v);

// {"type": "REAL", "value": 50.0, "bits": "0x42480000", "text": "50.0"}
nlohmann::json described(const Variable& var, const Value& v);

}  // namespace qvsim::session
