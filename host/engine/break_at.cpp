/*
 * Turns a name into a BreakTarget and halts the runner at the first entry report that matches it.
 * resolve_break_target fills in an offset or an element code, or explains why the name cannot be
 * stopped at. During a run, on_enter compares reports with the target, using the cycle and time
 * noted at the cycle's start, then prints the values and calls Runner::halt.
 */
#include "break_at.h"

#include "text.h"
#include "values.h"

namespace qvsim {

// The order decides which name wins where offsets coincide: a block starting exactly here, then an
// element, then a plain variable, with the hex offset as the last resort.
std::string describe(const VariableMap& map, uint32_t offset) {
  if (const BlockInstance* b = map.block_at(offset)) return b->name;
  if (const ElementInfo* e = map.element_at(offset)) return e->name;
  if (const Variable* v = map.at(offset)) return v->name;
  return hex_offset(offset);
}

void BreakAt::on_enter(const Element& e, uint32_t kind) {
  if (hit_ || kind != 6 || cycle_ < target_.from || cycle_ > target_.to) return;
  // A block and an element may share an offset, so e.function must agree with target_.block. A
  // code matches at either.
  const bool match = (target_.offset && *target_.offset == e.offset && e.function == target_.block) ||
                     (target_.code && *target_.code == e.code);
  if (!match) return;
  hit_ = true;
  const std::string what = map_.code_name(e.code) + " on " + describe(map_, e.offset);
  std::fprintf(out_, "break at %s (cycle %llu, t = %s)\n", what.c_str(), static_cast<unsigned long long>(cycle_),
               format_seconds(time_).c_str());
  show_record(e.offset);
  // halt only sets a flag and the module finishes its cycle, so hit_ is already set to keep later
  // matches in that cycle silent.
  runner_.halt("halted at " + what + ", cycle " + std::to_string(cycle_));
}

void BreakAt::show_record(uint32_t offset) {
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

bool resolve_break_target(const VariableMap& map, const std::string& name, BreakTarget& t, std::string& error) {
  // Blocks are searched first, so a block's name wins over a variable or element code spelled the
  // same.
  for (const BlockInstance& b : map.blocks())
    if (b.name == name) {
      t.offset = b.offset, t.block = true;
      return true;
    }
  const Variable* v = map.find(name);
  if (v == nullptr) {
    if (const auto code = map.code_by_name(name)) {
      t.code = *code;
      return true;
    }
    error = ": " + unknown_name(map, name) + ", nor an element code";
    return false;
  }
  // The names must agree too: an element at this offset under another name does not count as the
  // writer.
  if (const ElementInfo* e = map.element_at(v->offset); e && e->name == v->name) {
    t.offset = e->offset;
    return true;
  }
  // A timer's fields stop at the element found at its IN field: "A.T1.Q" is cut at the last dot to
  // "A.T1", and "A.T1.IN" gives the offset.
  if (v->role == Role::Timer) {
    const std::string timer = v->name.substr(0, v->name.rfind('.'));
    if (const Variable* in = map.find(timer + ".IN"))
      if (const ElementInfo* e = map.element_at(in->offset)) {
        t.offset = e->offset;
        return true;
      }
  }
  std::string why;
  if (const OutputCopy* c = map.copy_of(*v)) {
    const std::string source = map.block_of(*v)->name + "." + c->source;
    const Variable* s = map.find(source);
    const ElementInfo* e = s ? map.element_at(s->offset) : nullptr;
    why = "it is an output copy made without a report; the element that computes it is " + source +
          (e ? " (" + map.code_name(e->code) + ")" : std::string());
  } else if (v->role == Role::Host) {
    why = "it is written by the host";
  } else if (const BlockInstance* b = map.block_of(*v)) {
    why = "it is written by the caller before the call of " + b->name + "; --break-at " + b->name +
          " stops at that call";
  }
  error = " " + name + ": no element writes it" + (why.empty() ? "" : ": " + why);
  return false;
}

}  // namespace qvsim
