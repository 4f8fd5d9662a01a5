/*
 * Halts a run at a chosen element within a range of cycles. Each kind-6 entry is tested against
 * the target; the first match prints the place and the state before the element, then asks the
 * runner to halt with the same description.
 */
#include "break_at.h"

#include "text.h"
#include "values.h"

namespace qvsim {

std::string describe(const VariableMap& map, uint32_t offset) {
  if (const BlockInstance* b = map.block_at(offset)) return b->name;
  if (const ElementInfo* e = map.element_at(offset)) return e->name;
  if (const Variable* v = map.at(offset)) return v->name;
  return hex_offset(offset);
}

void BreakAt::on_enter(const Element& e, uint32_t kind) {
  if (hit_ || kind != 6 || cycle_ < target_.from || cycle_ > target_.to) return;
  // An offset must come with the target's block as the element's function, while a code matches at
  // whatever offset it is entered.
  const bool match = (target_.offset && *target_.offset == e.offset && e.function == target_.block) ||
                     (target_.code && *target_.code == e.code);
  if (!match) return;
  // Set once, this makes later entries return at the first test, so one break gives one report.
  hit_ = true;
  const std::string what = map_.code_name(e.code) + " on " + describe(map_, e.offset);
  std::fprintf(out_, "break at %s (cycle %llu, t = %s)\n", what.c_str(), static_cast<unsigned long long>(cycle_),
               format_seconds(time_).c_str());
  show_record(e.offset);
  runner_.halt("halted at " + what + ", cycle " + std::to_string(cycle_));
}

void BreakAt::show_record(uint32_t offset) {
  // Outside every block a lone variable is shown, or nothing if none lies there.
  const BlockInstance* b = map_.block_containing(offset);
  if (b == nullptr) {
    if (const Variable* v = map_.at(offset)) std::fprintf(out_, "  %s = %s\n", v->name.c_str(), format_value(module_.read(*v)).c_str());
    return;
  }
  std::fprintf(out_, "  %s (%s at 0x%03X), before the element:\n", b->name.c_str(), b->record.c_str(), b->offset);
  for (const Variable& v : map_.variables())
    if (map_.block_of(v) == b)
      std::fprintf(out_, "    %-28s %-5s %s\n", map_.local_name(v).c_str(), type_name(v.type),
                   format_value(module_.read(v)).c_str());
}

}  // namespace qvsim
