/*
 * Loads a code module, checks that this host can run it, and then drives it cycle by cycle on a
 * virtual clock. open makes its checks before it writes to the entry-point record, then hands over
 * the debug gate word and sets the clock; initialise and cycle call the functions found in that
 * record. Time is held as a start tick plus elapsed nanoseconds, which reset_time, restore_time
 * and cycle keep in step with the clock and the cycle count. Instance data is read and written
 * through the module's own exports, addressed by entry and offset.
 */
#include "loaded_module.h"

#include <cstring>

#include "dynamic_library.h"

#include "qv32/qvbifoff_host.h"

namespace qvsim {

std::optional<LoadedModule> LoadedModule::open(const std::string& path, const VariableMap& map, std::string& error) {
  std::string why;
  auto library = qvloader::DynamicLibrary::open(path, why);
  if (!library) {
    error = "cannot load the module: " + why;
    return std::nullopt;
  }
  const qvloader::DynamicLibrary& handle = *library;  // stays loaded for the process
  LoadedModule m;
  static const char* const kNames[] = {"occ_queryEPAnz",     "occ_queryEP",         "occ_queryTASKAnz",
                                       "occ_queryTASK",      "occ_getData",         "occ_setData",
                                       "occ_getDataPointer", "occ_getDataAddressOffset", "occ_mapDataAddress",
                                       "occ_queryCFWVersion", "occ_queryTimeFreq",   "QV_fr_CallInitFunc"};
  // All twelve names must be present though only seven are bound below, so the bound pointers are
  // not null when called.
  for (const char* name : kNames) {
    if (handle.symbol(name) == nullptr) {
      error = path + " is not a code module of this kind: it does not export " + name;
      return std::nullopt;
    }
  }
  // The cast takes its type from the field passed in, so pairing a field with the wrong name still
  // compiles.
  auto get = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(handle.symbol(name)); };
  get(m.exports_.queryEPAnz, "occ_queryEPAnz");
  get(m.exports_.queryEP, "occ_queryEP");
  get(m.exports_.getData, "occ_getData");
  get(m.exports_.setData, "occ_setData");
  get(m.exports_.getDataAddressOffset, "occ_getDataAddressOffset");
  get(m.exports_.queryCFWVersion, "occ_queryCFWVersion");
  get(m.exports_.queryTimeFreq, "occ_queryTimeFreq");

  if (m.exports_.queryEPAnz() != 1) {
    error = path + " holds " + std::to_string(m.exports_.queryEPAnz()) + " entry points; this host runs exactly one";
    return std::nullopt;
  }
  m.entry_ = m.exports_.queryEP(0);
  // The size is compared before the other fields are used, since their places depend on the
  // record's layout.
  if (m.entry_ == nullptr || m.entry_->recordSize != sizeof(EpdbEntry)) {
    error = path + ": the entry-point record is missing or not 108 bytes long";
    return std::nullopt;
  }
  // A larger instance passes; in a smaller one, offsets from the map could point past its end.
  if (m.entry_->instanceSize < map.data_size()) {
    error = path + ": its instance data (" + std::to_string(m.entry_->instanceSize) +
            " bytes) does not fit the variable map (" + std::to_string(map.data_size()) + " bytes)";
    return std::nullopt;
  }
  if (m.exports_.queryTimeFreq() != kTicksPerSecond) {
    error = path + ": time base " + std::to_string(m.exports_.queryTimeFreq()) + " ticks/s, expected 1193182";
    return std::nullopt;
  }
  const CfwVersion version = m.exports_.queryCFWVersion();
  if (version.major != 1 || version.text == nullptr) {
    error = path + ": unsupported version record (major " + std::to_string(version.major) + ")";
    return std::nullopt;
  }
  m.version_ = std::to_string(version.major) + "." + std::to_string(version.minor) + " \"" + version.text + "\"";
  if (m.entry_->epFunction == nullptr || m.entry_->initFunction == nullptr) {
    error = path + ": the entry-point record has no cycle or initialisation function";
    return std::nullopt;
  }
  // The gate is read through dbgFlagRef at every instrumentation point: fill
  // it before any program code runs.
  m.entry_->dbgAll = 0;
  m.entry_->dbgFlagRef = &gate_word_;
  qvbif_register_area(m.entry_->instanceData, m.entry_->instanceSize);
  qvbif_clock_set_mode(QVBIF_CLOCK_VIRTUAL);
  m.reset_time();
  return m;
}

void LoadedModule::initialise(uint32_t reason) { entry_->initFunction(entry_, reason); }

void LoadedModule::reset_time(int64_t start_ticks) {
  cycles_ = 0;
  elapsed_ns_ = 0;
  clock_start_ = start_ticks;
  qvbif_clock_set(start_ticks);
}

bool LoadedModule::restore_time(int64_t start_ticks, int64_t elapsed_ns, uint64_t cycles, int64_t period_ns) {
  int64_t clock = 0;
  // The sum is checked before anything is stored, so a false return leaves the clock and the
  // counters as they were.
  if (elapsed_ns < 0 || __builtin_add_overflow(start_ticks, ticks_for_ns(elapsed_ns), &clock)) return false;
  clock_start_ = start_ticks;
  elapsed_ns_ = elapsed_ns;
  cycles_ = cycles;
  period_ns_ = period_ns;
  qvbif_clock_set(clock);
  return true;
}

std::vector<uint8_t> LoadedModule::read_all() const {
  std::vector<uint8_t> out(entry_->instanceSize);
  const DataAddress at{entry_, 0};
  exports_.getData(&at, out.data(), entry_->instanceSize);
  return out;
}

void LoadedModule::write_all(const std::vector<uint8_t>& bytes) {
  const DataAddress at{entry_, 0};
  exports_.setData(&at, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool LoadedModule::cycle() {
  int64_t next = 0;
  if (__builtin_add_overflow(elapsed_ns_, period_ns_, &next)) return false;
  int64_t clock = 0;
  // Ticks come from the total elapsed time, so rounding does not add up: with a 1 ms period, 1000
  // cycles give 1193182 ticks, where adding 1193 a cycle would give 1193000.
  if (__builtin_add_overflow(clock_start_, ticks_for_ns(next), &clock)) return false;
  elapsed_ns_ = next;
  ++cycles_;
  // Set before the call, so the program runs with the clock at the end of its period: the first
  // cycle after a reset sees the start plus one period.
  qvbif_clock_set(clock);
  entry_->epFunction(entry_);
  return true;
}

Value LoadedModule::read(const Variable& v) const {
  // raw starts at zero so that a variable shorter than it leaves no stray bits behind.
  Value out{v.type, 0};
  const DataAddress at{entry_, v.offset};
  exports_.getData(&at, &out.raw, v.size);
  return out;
}

void LoadedModule::write(const Variable& v, uint64_t raw) {
  const DataAddress at{entry_, v.offset};
  exports_.setData(&at, &raw, v.size);
}

std::string LoadedModule::program_name() const {
  return entry_ && entry_->instanceName ? entry_->instanceName : "?";
}

}  // namespace qvsim
