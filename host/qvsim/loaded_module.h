// The module as the host sees it: loaded by file path at run time, checked,
// its debug gate filled before any program code runs, initialised, and run
// one cycle at a time on the runtime's virtual clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qv32/epdb.h"
#include "values.h"
#include "variable_map.h"

namespace qvsim {

class LoadedModule {
 public:
  // Opens and checks the module; on failure says what is wrong in error.
  static std::optional<LoadedModule> open(const std::string& path, const VariableMap& map, std::string& error);

  void initialise(uint32_t reason);
  void cycle();  // advances the clock by one period, then runs one cycle
  void set_period_ns(int64_t ns);
  int64_t period_ns() const { return period_ns_; }
  int64_t time_ns() const { return base_ns_ + static_cast<int64_t>(cycles_) * period_ns_; }
  uint64_t cycles() const { return total_cycles_; }
  void reset_time();

  Value read(const Variable& v) const;
  void write(const Variable& v, uint64_t raw);
  void set_gate(bool open) { gate_word_ = open ? 1 : 0; }
  uint32_t offset_of(const void* pointer) const { return exports_.getDataAddressOffset(pointer, entry_); }
  EpdbEntry* entry() const { return entry_; }
  std::string version_text() const { return version_; }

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
  uint64_t cycles_ = 0;        // cycles in the current period
  uint64_t total_cycles_ = 0;
  int64_t base_ns_ = 0;         // simulated time before the current period
  int64_t clock_origin_ = 0;  // runtime clock at cycle 0
  static inline uint32_t gate_word_ = 0;  // the word dbgFlagRef points to
};

// The runtime clock in ticks after n cycles of a period, without drift.
int64_t ticks_after(uint64_t cycles, int64_t period_ns);

}  // namespace qvsim
