// How far a scenario may multiply what its files say, checked before
// anything is expanded. The lines written in the scenario file itself are
// not limited (a long log of `qvsim serve` replays whatever its length);
// what repeat and include make of lines is: their nesting, the files read
// by include in all, and the commands they produce (an included line that
// is no command counts as one). So are the mistakes told.
#pragma once

#include <cstddef>
#include <string>

namespace qvsim {

struct ExpansionLimits {
  static constexpr int kRepeatDepth = 64;          // repeat blocks within repeat blocks
  static constexpr int kIncludeDepth = 16;         // files within files
  static constexpr size_t kIncludes = 1'000;       // include lines followed, in all
  static constexpr size_t kExpanded = 200'000;     // commands from included files and repeat blocks
  static constexpr size_t kMistakes = 1'000;       // messages before the reading stops

  // The commands repeat and include have produced so far, and whether n more
  // fit; the words say which limit a refusal names.
  size_t expanded = 0, includes = 0;
  bool take(size_t n) {
    if (n > kExpanded - expanded) return false;
    expanded += n;
    return true;
  }
  static std::string expanded_limit() {
    return "expands past " + std::to_string(kExpanded) +
           " commands made by repeat and include (the scenario file's own lines are not limited)";
  }
};

}  // namespace qvsim
