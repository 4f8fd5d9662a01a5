/*
 * Prints a header at scenario start and a row of freshly read values at each cycle's end, in
 * matching widths that longer text pushes out of line.
 */
#include "watch_table.h"

#include "values.h"

namespace qvsim {

void WatchTable::on_scenario_start(const Scenario&) {
  std::fprintf(out_, "%12s", "time");
  for (const Variable* v : vars_) std::fprintf(out_, " %16s", v->name.c_str());
  std::fprintf(out_, "\n");
}

void WatchTable::on_cycle_end(const Where& w) {
  std::fprintf(out_, "%12s", format_seconds(w.time_ns).c_str());
  for (const Variable* v : vars_) std::fprintf(out_, " %16s", format_value(module_.read(*v)).c_str());
  std::fprintf(out_, "\n");
}

}  // namespace qvsim
