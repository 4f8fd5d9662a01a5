// Fuzz target: the variable-map reader. Any text is a map whose every
// variable lies inside its instance data and whose decisions' operands are
// BOOL variables, or is refused at its line.
#include <string>

#include "fuzz_check.h"
#include "variable_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto map = qvsim::VariableMap::parse(text, "fuzz.vars", error);
  if (!map) {
    FUZZ_CHECK(error.rfind("fuzz.vars:", 0) == 0, "%s", error.c_str());
    return 0;
  }
  for (const qvsim::Variable& v : map->variables()) {
    FUZZ_CHECK(v.size >= 1 && v.size <= 8, "%s has %u bytes", v.name.c_str(), v.size);
    FUZZ_CHECK(v.offset + v.size <= map->data_size(), "%s runs past the data", v.name.c_str());
    FUZZ_CHECK(map->find(v.name) == &v, "%s is not found by its name", v.name.c_str());
  }
  for (const qvsim::ElementInfo& e : map->elements()) {
    FUZZ_CHECK(e.operands.empty() || (e.operands.size() >= 2 && e.operands.size() <= qvsim::kMostDecisionOperands),
               "%s has %zu operands", e.name.c_str(), e.operands.size());
    for (const qvsim::ElementOperand& o : e.operands) {
      const qvsim::Variable* v = map->find(o.field);
      FUZZ_CHECK(v && v->type == qvsim::VarType::Bool, "an operand of %s is no BOOL variable", e.name.c_str());
    }
  }
  for (const qvsim::BlockInstance& b : map->blocks())
    FUZZ_CHECK(b.offset + b.size <= map->data_size(), "%s runs past the data", b.name.c_str());
  return 0;
}
