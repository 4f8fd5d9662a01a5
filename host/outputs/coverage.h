// Element coverage: with the debug gate open, every element of the program
// and of every block instance is followed through the breakpoint reports,
// and the outcomes it produced are counted: a BOOL result seen TRUE and
// FALSE, a status bit set and clear, a SEL on REAL taking each branch, a
// timer with Q TRUE and FALSE, a checked division with a zero divisor and
// without; every other element, that it ran. The elements and their possible
// outcomes come from the variable map's element table, never from what was
// seen, so what a test set never reached is named.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "events.h"
#include "loaded_module.h"
#include "variable_map.h"

namespace qvsim {

struct CoveredElement {
  std::string instance;  // block instance, or "program"
  std::string field;     // its result field (a timer: its record), as the map names it
  std::string code;      // element code name
  std::vector<std::string> outcomes;  // possible outcomes
  std::vector<uint64_t> seen;         // how often each was seen
};

class Coverage : public Listener {
 public:
  Coverage(const LoadedModule& module, const VariableMap& map);

  bool wants_reports(uint64_t) const override { return true; }
  void on_enter(const Element& e, uint32_t kind) override;
  void on_exit(const Element& e) override;
  void on_error(uint32_t error, uint32_t, const Element* where) override;

  const std::vector<CoveredElement>& elements() const { return elements_; }
  // Adds another report's counts (of the same elements); false with a reason
  // when it covers other elements.
  bool merge(const std::vector<CoveredElement>& other, std::string& error);

  // Per instance: covered and total outcomes, then the missing ones by name.
  std::string summary() const;
  std::string json() const;
  // Reads a report written by json(); nullopt with a reason when it is not one.
  static std::optional<std::vector<CoveredElement>> parse_json(const std::string& text, std::string& error);

 private:
  enum class Kind { Bool, StatusBit, Branch, Timer, Division, Ran };
  struct Watched {
    Kind kind;
    const Variable* value = nullptr;  // the result, Q, or the selector
    bool divided_by_zero = false;     // an error report inside its brackets
  };
  const LoadedModule& module_;
  std::vector<CoveredElement> elements_;
  std::vector<Watched> watched_;
  std::vector<int> by_offset_;  // element index per instance-data offset, -1 where none
};

}  // namespace qvsim
