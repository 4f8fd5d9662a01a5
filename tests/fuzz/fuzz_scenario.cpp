// Fuzz target: the scenario language. Any text is read, expanded and
// checked, or refused with "file:line: ..." messages; nothing runs.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_map.h"
#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvsim::VariableMap& map = qvfuzz::the_map();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const auto s = qvsim::parse_scenario_text("fuzz.qvs", &text, map, {}, errors);
  FUZZ_CHECK(s.has_value() == errors.empty(), "parsed %d with %zu errors", s.has_value(), errors.size());
  for (const std::string& e : errors) {
    FUZZ_CHECK(e.find(':') != std::string::npos, "a message without a place: %s", e.c_str());
    FUZZ_CHECK(e.size() < 2000, "a message of %zu characters", e.size());
  }
  return 0;
}
