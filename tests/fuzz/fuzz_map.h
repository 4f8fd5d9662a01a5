// The variable map the host's fuzz targets read their inputs against: the
// build's own, loaded once per process.
#pragma once

#include <string>

#include "fuzz_check.h"
#include "variable_map.h"

namespace qvfuzz {

inline const qvsim::VariableMap& the_map() {
  static const qvsim::VariableMap map = [] {
    std::string error;
    auto m = qvsim::VariableMap::load(QV_MAP_PATH, error);
    FUZZ_CHECK(m.has_value(), "%s", error.c_str());
    return std::move(*m);
  }();
  return map;
}

}  // namespace qvfuzz
