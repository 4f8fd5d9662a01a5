/*
 * Prints the chosen cycles as an indented text trace. on_cycle_start sets printing_ for the cycle
 * and the other handlers return at once while it is false, so it has to run before them. Functions
 * are printed on entry, elements on exit, when the value they left can be read from the module.
 */
#include "breakpoint_view.h"

#include <string>

#include "break_at.h"
#include "qv32/qvbifoff_host.h"
#include "values.h"

namespace qvsim {

void BreakpointView::on_cycle_start(const Where& w) {
  printing_ = w.cycle >= from_ && w.cycle <= to_;
  if (printing_)
    std::fprintf(out_, "-- cycle %llu, t = %s --\n", static_cast<unsigned long long>(w.cycle),
                 format_seconds(w.time_ns).c_str());
}

void BreakpointView::on_enter(const Element& e, uint32_t kind) {
  // Functions of kind 6 get a heading line; elements are left to on_exit.
  if (!printing_ || kind != 6 || !e.function) return;
  std::fprintf(out_, "%*s%s %s\n", static_cast<int>(2 * e.depth), "", map_.code_name(e.code).c_str(),
               describe(map_, e.offset).c_str());
}

void BreakpointView::on_exit(const Element& e) {
  if (!printing_ || e.function) return;
  std::string value;
  if (e.code == 861000) {
    // A timer: what it left is Q and its elapsed time, not its IN.
    const std::string timer = describe(map_, e.offset);
    if (const Variable* q = map_.find(timer + ".Q")) {
      // The elapsed time is worked out from the timer's record, found at the element's offset in
      // the live instance data.
      const int64_t et = qvbif_ton_elapsed(static_cast<const uint8_t*>(module_.entry()->instanceData) + e.offset);
      value = " Q = " + format_value(module_.read(*q)) + ", ET = " + format_value(Value{VarType::Time, static_cast<uint64_t>(et)});
    }
  } else if (const Variable* v = map_.at(e.offset)) {
    value = " = " + format_value(module_.read(*v));
  }
  std::fprintf(out_, "%*s%-14s %s%s\n", static_cast<int>(2 * e.depth), "", map_.code_name(e.code).c_str(),
               describe(map_, e.offset).c_str(), value.c_str());
}

void BreakpointView::on_error(uint32_t error, uint32_t second, const Element* where) {
  if (!printing_) return;
  const std::string at = where ? " in " + describe(map_, where->offset) : "";
  // One level deeper than the element: at depth 2 the line starts after 6 spaces, without an
  // element at the margin.
  std::fprintf(out_, "%*s! error %u (%s)%s, second value %u\n", static_cast<int>(2 * (where ? where->depth + 1 : 0)), "",
               error, error == 140 ? "REAL division by zero" : "run-time error", at.c_str(), second);
}

}  // namespace qvsim
