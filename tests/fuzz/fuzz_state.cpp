// Fuzz target: the state-file reader. The first byte picks what the rest
// is: 0, a whole state file as read from disk (damaged, truncated or
// foreign files); 1, the content after the instance data, and 2, the
// content after the module's identity, each sealed here with a correct
// checksum, so that what the content checks accept or refuse is reached
// and not only the checksum. An accepted state must be sound on its own
// terms and read back the same after it is written.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_map.h"
#include "state.h"
#include "values.h"
#include "force_points.h"

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_str(std::vector<uint8_t>& out, const std::string& s) {
  put_u32(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

bool same(const qvsim::SimState& a, const qvsim::SimState& b) {
  if (a.data != b.data || a.clock_start != b.clock_start || a.elapsed_ns != b.elapsed_ns || a.period_ns != b.period_ns ||
      a.cycles != b.cycles || a.forces.size() != b.forces.size() || a.ramps.size() != b.ramps.size() ||
      a.errors_total != b.errors_total || a.errors_since_check != b.errors_since_check)
    return false;
  for (size_t i = 0; i < a.forces.size(); ++i)
    if (a.forces[i].name != b.forces[i].name || a.forces[i].raw != b.forces[i].raw) return false;
  for (size_t i = 0; i < a.ramps.size(); ++i) {
    const auto &x = a.ramps[i], &y = b.ramps[i];
    if (x.name != y.name || x.from != y.from || x.to != y.to || x.cycles != y.cycles || x.done != y.done) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvsim::VariableMap& map = qvfuzz::the_map();
  static const qvsim::ModuleIdentity id{"1.0 \"fuzz\"", "QV_PI_Analog-RED", map.data_size(), qvsim::layout_checksum(map)};
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 3;
  std::vector<uint8_t> file;
  if (mode == 0) {
    file.assign(data + 1, data + size);
  } else {
    file.insert(file.end(), {'Q', 'V', 'S', 'T', 'A', 'T', 'E', '\0'});
    put_u32(file, 1);
    put_str(file, id.version_record);
    put_str(file, id.program);
    put_u32(file, id.data_size);
    put_u64(file, id.layout_checksum);
    if (mode == 1) {
      put_u32(file, id.data_size);
      file.resize(file.size() + id.data_size, 0);
    }
    file.insert(file.end(), data + 1, data + size);
    put_u64(file, qvfuzz::checksum(file.data(), file.size()));
  }
  std::string error;
  const auto s = qvsim::parse_state(file, id, map, "fuzz.qvstate", error);
  if (!s) {
    FUZZ_CHECK(!error.empty() && error.size() < 2000, "a refusal of %zu characters", error.size());
    return 0;
  }
  // Sound on its own terms: one more cycle fits, forces are forceable
  // values of their type, and it reads back as it was written.
  int64_t next = 0, clock = 0;
  FUZZ_CHECK(s->period_ns >= 1'000'000 && s->elapsed_ns >= 0 && s->clock_start >= 0, "time %lld period %lld",
             static_cast<long long>(s->elapsed_ns), static_cast<long long>(s->period_ns));
  FUZZ_CHECK(!__builtin_add_overflow(s->elapsed_ns, s->period_ns, &next) &&
                 !__builtin_add_overflow(s->clock_start, qvsim::ticks_for_ns(next), &clock),
             "no room for one more cycle");
  FUZZ_CHECK(s->cycles <= static_cast<uint64_t>(s->elapsed_ns) / 1'000'000, "%llu cycles",
             static_cast<unsigned long long>(s->cycles));
  for (const auto& f : s->forces) {
    const qvsim::Variable* v = map.find(f.name);
    std::string why;
    FUZZ_CHECK(v && qvsim::force_point(map, *v, why), "forces %s", f.name.c_str());
    FUZZ_CHECK(v->size >= 8 || f.raw >> (8 * v->size) == 0, "forces %s to %llu", f.name.c_str(),
               static_cast<unsigned long long>(f.raw));
  }
  for (const auto& r : s->ramps) FUZZ_CHECK(r.done < r.cycles, "ramp %s", r.name.c_str());
  const auto again = qvsim::parse_state(qvsim::state_bytes(*s, id), id, map, "again", error);
  FUZZ_CHECK(again && same(*s, *again), "the state does not read back: %s", error.c_str());
  return 0;
}
