/*
 * Turns the runtime's enter, exit and error callbacks into an indented trace, and reports the
 * first entry that matches a chosen offset or code. Entries are pushed on a stack and exits pop
 * them, so its depth gives the indentation. Functions are printed on entry, ahead of what runs
 * inside them; other elements on exit, when their field can be read with its new value.
 */
#include "breakpoint_view.h"

#include <string>

#include "values.h"

namespace qvsim {

namespace {
bool is_function_code(uint32_t code) {
  return code == 804000 || code == 807000 || code == 858000 || code == 885000 || code == 924000;
}
}  // namespace

BreakpointView::BreakpointView(const LoadedModule& module, const VariableMap& map, std::FILE* out)
    : module_(module), map_(map), out_(out) {}

// The sink carries this object as its context, so the view must stay alive until uninstall() or
// another sink replaces it.
void BreakpointView::install() {
  const QvoosSink sink{this, on_enter, on_exit, on_error};
  qvoos_set_sink(&sink);
}

void BreakpointView::uninstall() { qvoos_set_sink(nullptr); }

std::string BreakpointView::describe(uint32_t offset) const {
  if (const BlockInstance* b = map_.block_at(offset)) return b->name;
  if (const Variable* v = map_.at(offset)) return v->name;
  char text[16];
  std::snprintf(text, sizeof text, "+0x%03X", offset);
  return text;
}

void QV_CDECL BreakpointView::on_enter(void* ctx, uint32_t code, void* pointer, uint32_t kind, EpdbEntry*) {
  auto& self = *static_cast<BreakpointView*>(ctx);
  if (kind != 6) return;  // the kind-6 report follows at once, or at the called block's entry
  const uint32_t offset = self.module_.offset_of(pointer);
  // The code alone does not make a function: the offset must also be a block's start or 0.
  const bool function = is_function_code(code) && (self.map_.block_at(offset) != nullptr || offset == 0);
  // An offset break passes over function entries, so a block starting at the same offset as its
  // first field does not trigger it. A code break accepts both.
  if (!self.hit_ && ((self.break_offset_ && *self.break_offset_ == offset && !function) ||
                     (self.break_code_ && *self.break_code_ == code))) {
    self.hit_ = true;
    std::fprintf(self.out_, "break at %s on %s (cycle %llu, t = %s)\n", self.map_.code_name(code).c_str(),
                 self.describe(offset).c_str(), static_cast<unsigned long long>(self.module_.cycles()),
                 format_seconds(self.module_.time_ns()).c_str());
    self.show_record(offset);
  }
  if (self.printing_ && function)
    std::fprintf(self.out_, "%*s%s %s\n", static_cast<int>(2 * self.stack_.size()), "",
                 self.map_.code_name(code).c_str(), self.describe(offset).c_str());
  // Pushed even with printing off, since on_exit pops regardless and the depth must stay right if
  // printing is switched on midway.
  self.stack_.push_back({code, offset, function});
}

void QV_CDECL BreakpointView::on_exit(void* ctx, EpdbEntry*) {
  auto& self = *static_cast<BreakpointView*>(ctx);
  if (self.stack_.empty()) return;
  const Open top = self.stack_.back();
  // Popped before printing, so the line gets the depth its entry had: inside one open function the
  // stack goes 1, 2, 1 and the indent is 2 spaces.
  self.stack_.pop_back();
  if (!self.printing_ || top.function) return;
  std::string value;
  if (const Variable* v = self.map_.at(top.offset)) value = " = " + format_value(self.module_.read(*v));
  std::fprintf(self.out_, "%*s%-14s %s%s\n", static_cast<int>(2 * self.stack_.size()), "",
               self.map_.code_name(top.code).c_str(), self.describe(top.offset).c_str(), value.c_str());
}

void QV_CDECL BreakpointView::on_error(void* ctx, uint32_t error, uint32_t second) {
  auto& self = *static_cast<BreakpointView*>(ctx);
  if (!self.printing_) return;
  // The element in error is still open, so this line comes before its own and one step deeper.
  const std::string where = self.stack_.empty() ? "" : " in " + self.describe(self.stack_.back().offset);
  std::fprintf(self.out_, "%*s! error %u (%s)%s, second value %u\n", static_cast<int>(2 * self.stack_.size()), "",
               error, error == 140 ? "REAL division by zero" : "run-time error", where.c_str(), second);
}

void BreakpointView::show_record(uint32_t offset) {
  const BlockInstance* b = map_.block_containing(offset);
  if (b == nullptr) {
    if (const Variable* v = map_.at(offset)) std::fprintf(out_, "  %s = %s\n", v->name.c_str(), format_value(module_.read(*v)).c_str());
    return;
  }
  std::fprintf(out_, "  %s (%s at 0x%03X), before the element:\n", b->name.c_str(), b->record.c_str(), b->offset);
  const std::string prefix = b->name + ".";
  // The range is half open: offset 0x40 with size 0x10 takes 0x40 to 0x4F. The name must also
  // start with the prefix, which makes skipping its length below valid.
  for (const Variable& v : map_.variables())
    if (v.offset >= b->offset && v.offset < b->offset + b->size && v.name.rfind(prefix, 0) == 0)
      std::fprintf(out_, "    %-28s %-5s %s\n", v.name.c_str() + prefix.size(), type_name(v.type),
                   format_value(module_.read(v)).c_str());
}

}  // namespace qvsim
