// A value as a scenario writes it in its own type, which reading it back
// (parse_value) gives bit for bit: TRUE, 16#08, -25536, 1000.0 (a REAL
// always as the shortest text of its float, with a point or an exponent,
// so that it reads as a REAL), 8s or 500ms (a TIME that is a whole number
// of nanoseconds), else 596592ticks.
#pragma once

#include <string>

#include "values.h"

namespace qvsim {

std::string literal(const Value& v);

}  // namespace qvsim
