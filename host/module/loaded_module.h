// The module as the host sees it: loaded by file path at run time, checked,
// its debug gate filled before any program code runs, initialised, and run
// one cycle at a time on the runtime's virtual clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qv32/epdb.h"
#include "values.h"
#include "variable_map.h"

namespace qvsim {

class LoadedModule {
 public:
  // Opens and checks the module; on failure says what is wrong in error.
  static std::optional<LoadedModule> open(const std::string& path, const VariableMap& map, std::string& error);

  void initialise(uint32_t reason);
  // Advances simulated time by one period and runs one cycle with the clock
  // at start + floor(elapsed ns x 1193182 / 10^9), whatever periods led up to
  // it. False, and no cycle, when the time would leave the nanosecond range.
  bool cycle();
  void set_period_ns(int64_t ns) { period_ns_ = ns; }
  int64_t period_ns() const { return period_ns_; }
  int64_t time_ns() const { return elapsed_ns_; }
  uint64_t cycles() const { return cycles_; }
  // t = 0: no cycle run yet, the runtime clock at start_ticks.
  void reset_time(int64_t start_ticks = 0);
  int64_t clock_start() const { return clock_start_; }
  // Simulated time as a saved state had it; false when its clock does not fit.
  bool restore_time(int64_t start_ticks, int64_t elapsed_ns, uint64_t cycles, int64_t period_ns);
  // The whole instance data, read or written through the data-access exports.
  std::vector<uint8_t> read_all() const;
  void write_all(const std::vector<uint8_t>& bytes);

  Value read(const Variable& v) const;
  void write(const Variable& v, uint64_t raw);
  void set_gate(bool open) { gate_word_ = open ? 1 : 0; }
  bool gate() const { return gate_word_ != 0; }
  EpdbEntry* entry() const { return entry_; }
  std::string version_text() const { return version_; }
  // The program's name from its entry point, or "?" when it gives none.
  std::string program_name() const;

 private:
  struct Exports {
    occ_queryEPAnz_fn* queryEPAnz;
    occ_queryEP_fn* queryEP;
    occ_getData_fn* getData;
    occ_setData_fn* setData;
    occ_getDataAddressOffset_fn* getDataAddressOffset;
    occ_queryCFWVersion_fn* queryCFWVersion;
    occ_queryTimeFreq_fn* queryTimeFreq;
  };
  Exports exports_{};
  EpdbEntry* entry_ = nullptr;
  std::string version_;
  int64_t period_ns_ = 100'000'000;
  int64_t elapsed_ns_ = 0;     // simulated time since reset_time
  uint64_t cycles_ = 0;        // cycles since reset_time
  int64_t clock_start_ = 0;    // runtime clock at t = 0
  static inline uint32_t gate_word_ = 0;  // the word dbgFlagRef points to
};

}  // namespace qvsim
