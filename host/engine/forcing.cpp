/*
 * Keeps a list of forced variables and writes each value again at its force point, because the
 * module or the host may have overwritten it since. The runner calls apply_before_cycle itself;
 * the other two kinds of point are served by entry and exit reports.
 */
#include "forcing.h"

#include <algorithm>

namespace qvsim {

void Forcing::force(const Variable& v, const Value& value) {
  std::string why;
  const auto point = force_point(map_, v, why);
  if (!point) return;
  // Dropping an older force on the same variable keeps one entry per variable. Entries are matched
  // by address, so v must be the same object in each call.
  release(v);
  forces_.push_back({&v, value, *point});
  module_.write(v, value.raw);  // the image shows it at once
}

void Forcing::release(const Variable& v) {
  std::erase_if(forces_, [&](const Force& f) { return f.var == &v; });
}

bool Forcing::is_forced(const Variable& v) const {
  return std::any_of(forces_.begin(), forces_.end(), [&](const Force& f) { return f.var == &v; });
}

void Forcing::apply_before_cycle() {
  for (const Force& f : forces_)
    if (f.point.kind == ForcePoint::BeforeCycle) module_.write(*f.var, f.value.raw);
}

bool Forcing::wants_reports(uint64_t) const {
  return std::any_of(forces_.begin(), forces_.end(),
                     [](const Force& f) { return f.point.kind != ForcePoint::BeforeCycle; });
}

void Forcing::on_enter(const Element& e, uint32_t kind) {
  if (kind != 6 || !e.function) return;
  for (const Force& f : forces_)
    if (f.point.kind == ForcePoint::BlockEntry && f.point.offset == e.offset) module_.write(*f.var, f.value.raw);
}

void Forcing::on_exit(const Element& e) {
  if (e.function) return;
  for (const Force& f : forces_)
    if (f.point.kind == ForcePoint::ElementExit && f.point.offset == e.offset) module_.write(*f.var, f.value.raw);
}

}  // namespace qvsim
