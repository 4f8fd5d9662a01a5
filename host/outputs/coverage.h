// Element coverage: with the debug gate open, every element of the program
// and of every block instance is followed through the breakpoint reports,
// and the outcomes it produced are counted: a BOOL result seen TRUE and
// FALSE, a status bit set and clear, a SEL on REAL taking each branch, a
// timer with Q TRUE and FALSE, a checked division with a zero divisor and
// without; every other element, that it ran. The elements and their possible
// outcomes come from the variable map's element table, never from what was
// seen, so what a test set never reached is named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events.h"
#include "local_call.h"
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

// A decision: an element whose BOOL result combines two or more BOOL
// operands with one operator, each operand maybe negated ("VALID_INT AND
// NOT TON_WARN.Q"). Its conditions are its operands.
struct DecisionOperand {
  std::string field;     // the field it reads, as the map names it ("OO2_1.TON_WARN.Q")
  bool negated = false;  // the decision takes NOT field
};

// What one condition of a decision has shown (MC/DC).
struct ConditionCoverage {
  bool unique_cause = false;  // two evaluations seen that differ in this operand and the result, the others equal
  bool masking = false;       // shown with the other operands free where they cannot change the result
  // When not shown unique-cause: the operand values (the fields' values, by
  // operand) of an evaluation that would complete a pair, and the seen
  // evaluation it pairs with; pairs_with is empty when neither of a pair was
  // seen, and then both needed and its partner (needed with this operand
  // flipped) are still to be seen.
  std::vector<bool> needed;
  std::vector<bool> pairs_with;
};

struct CoveredDecision {
  std::string instance;  // as CoveredElement
  std::string field;     // its result field
  std::string code;      // element code name ("AND_BOOL3")
  std::string op;        // "AND" or "OR"
  std::vector<DecisionOperand> operands;
  // How often each evaluation was seen, by index: bit k set when operand
  // k's field was TRUE, bit operands.size() set when the result was TRUE.
  std::vector<uint64_t> seen;
  std::vector<ConditionCoverage> conditions;  // by operand, made from seen
};

// A coverage report as it is written and read: the module it was made with,
// the scenarios it came from, element outcomes and (when asked for) MC/DC.
struct CoverageReport {
  std::string program, module_version, module_sha256;
  std::vector<std::string> scenarios;  // the scenario files run, as given
  std::vector<CoveredElement> elements;
  std::vector<CoveredDecision> decisions;  // empty without MC/DC
  bool mcdc = false;  // MC/DC was recorded (decisions may still be none: a map that names none)
};

class Coverage : public Listener {
 public:
  // With mcdc, each decision the map names is recorded too: at its Exit,
  // its operands' and its result's bytes, counted in its seen.
  Coverage(const LoadedModule& module, const VariableMap& map, bool mcdc = false);
  Coverage(const Coverage&) = delete;  // its probes point into its own counts
  Coverage& operator=(const Coverage&) = delete;

  bool wants_reports(uint64_t) const override { return true; }
  uint32_t reports() const override { return kExited; }
  void on_cycle_start(const Where&) override { zero_divisor_ = -1; }
  void on_exit(const Element& e) override;
  void on_error(uint32_t error, uint32_t, const Element* where) override;

  const std::vector<CoveredElement>& elements() const { return report_.elements; }
  const std::vector<CoveredDecision>& decisions() const { return report_.decisions; }
  // The module the report names, and the scenarios run (added in order,
  // without repeats).
  void name_module(const std::string& program, const std::string& version, const std::string& sha256);
  void add_scenarios(const std::vector<std::string>& files);
  // The report so far, each decision's conditions worked out.
  CoverageReport report() const;
  // Adds another report's counts (of the same module and elements, both with
  // MC/DC or neither); false with a reason, and nothing changed, otherwise.
  bool merge(const CoverageReport& other, std::string& error);
  // The same for element counts alone (a report without MC/DC or identity).
  bool merge(const std::vector<CoveredElement>& other, std::string& error);

  // Per instance: covered and total outcomes, then the missing ones by name;
  // then MC/DC, when recorded (coverage_summary).
  std::string summary() const;
  std::string json() const;
  // Reads a report written by json() (or an older version-1 one); nullopt
  // with a reason when it is not one.
  static std::optional<CoverageReport> parse_json(const std::string& text, std::string& error);

 private:
  // What an element's Exit counts, by its offset in the instance data:
  // outcome 0 while the byte that decides is not 0 (a division: while no
  // zero divisor was reported in its brackets), else outcome 1.
  struct Probe {
    enum Kind : uint8_t { kPlain, kDivision, kDecision };
    uint64_t* seen = nullptr;        // elements[index].seen; null where no element is
    const uint8_t* decides = nullptr;  // the result, Q or selector in the instance data, or a constant
    int index = -1;                  // in elements
    Kind kind = kPlain;              // a division or a decision is counted by count_special
    int32_t decision = -1;           // in decision_probes_, -1 for none
  };
  // What a decision's Exit reads: its operands' bytes and its result's.
  struct DecisionProbe {
    const uint8_t* operands[kMostDecisionOperands] = {};
    const uint8_t* result = nullptr;
    uint64_t* seen = nullptr;  // decisions[k].seen
    uint32_t count = 0;        // of operands
  };
  void add_decision(const VariableMap& map, const ElementInfo& el, const CoveredElement& element, Probe& probe,
                    const uint8_t* data, uint32_t size);
  // Called directly (QVSIM_LOCAL), so that on_exit stays a leaf that jumps
  // here for a division or a decision; it takes (and clears) the zero
  // divisor reported inside the element.
  QVSIM_LOCAL void count_special(const Probe& p);
  void count_decision(const DecisionProbe& d) const;

  CoverageReport report_;  // its tables never grow once made: the probes point into them
  std::vector<DecisionProbe> decision_probes_;
  std::vector<Probe> by_offset_;
  uint32_t size_;  // of by_offset_
  // The element whose brackets an error report came in, until its Exit:
  // errors come only from inside an operation, so the next Exit is its own.
  int zero_divisor_ = -1;
};

}  // namespace qvsim
