/*
 * Plays parsed scenarios on a loaded module, one run() call each, and gathers their samples until
 * finish() writes the trace and chart. run() resets time and forces, initialises the module and
 * carries out the commands in order. Those that let time pass go through cycle(), which applies
 * the forces, runs one module cycle and records a sample. Expectations compare a variable's
 * present value and count failures in the result without ending the scenario. Trace rows and
 * samples carry over from one run to the next, so finish() belongs after the last.
 */
#include "runner.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace qvsim {

// The module, map and options are kept by reference and must outlive the runner.
Runner::Runner(LoadedModule& module, const VariableMap& map, const RunOptions& options, std::FILE* out)
    : module_(module), map_(map), options_(options), out_(out), view_(module, map, out) {}

// The column widths, 12 and 16, must stay the same as in the rows record_sample() prints.
void Runner::print_watch_header() {
  if (options_.watch.empty()) return;
  std::fprintf(out_, "%12s", "time");
  for (const Variable* v : options_.watch) std::fprintf(out_, " %16s", v->name.c_str());
  std::fprintf(out_, "\n");
}

void Runner::record_sample() {
  const double t = static_cast<double>(module_.time_ns()) / 1e9;
  if (!options_.signals.empty()) {
    Sample s{t, {}};
    if (!options_.trace_path.empty()) {
      char head[64];
      // The scenario's path starts each row, so rows of several scenarios can be told apart in one
      // trace.
      std::snprintf(head, sizeof head, "%s,%.6f", current_.c_str(), t);
      trace_rows_ += head;
    }
    for (const Variable* v : options_.signals) {
      const Value value = module_.read(*v);
      s.values.push_back(numeric(value));
      if (!options_.trace_path.empty()) {
        char cell[48];
        // Nine significant digits are enough to tell any two 32-bit floating-point values apart.
        std::snprintf(cell, sizeof cell, ",%.9g", numeric(value));
        trace_rows_ += cell;
      }
    }
    if (!options_.trace_path.empty()) trace_rows_ += "\n";
    // Samples are kept in memory just for the chart; the trace has its own text.
    if (!options_.svg_path.empty()) samples_.push_back(std::move(s));
  }
  if (!options_.watch.empty()) {
    std::fprintf(out_, "%12s", format_seconds(module_.time_ns()).c_str());
    for (const Variable* v : options_.watch) std::fprintf(out_, " %16s", format_value(module_.read(*v)).c_str());
    std::fprintf(out_, "\n");
  }
}

void Runner::cycle() {
  // Written again before each cycle, so a forced variable starts the cycle with its forced value
  // even if the program changed it in the last one.
  for (const auto& [var, value] : forces_) module_.write(*var, value.raw);
  const uint64_t n = ++scenario_cycles_;
  // Cycles count from 1 and both ends are included: 5 to 7 shows three cycles. A start of 0 turns
  // the display off.
  const bool show = options_.breakpoints_from != 0 && n >= options_.breakpoints_from && n <= options_.breakpoints_to;
  // The gate is also needed when nothing is printed but an element to halt at was chosen.
  const bool gate = show || options_.break_offset || options_.break_code;
  // The time shown is one period ahead, the end of the cycle about to run: 0.1 s for the first one
  // at 100 ms.
  if (show) std::fprintf(out_, "-- cycle %llu, t = %s --\n", static_cast<unsigned long long>(n),
                         format_seconds(module_.time_ns() + module_.period_ns()).c_str());
  view_.set_printing(show);
  module_.set_gate(gate);
  if (options_.real_time) {
    // The deadline is absolute, counted from the scenario's start, so oversleeping in one cycle
    // does not delay the later ones.
    std::this_thread::sleep_until(wall_start_ + std::chrono::nanoseconds(module_.time_ns() + module_.period_ns()));
  }
  module_.cycle();
  module_.set_gate(false);
  record_sample();
}

// Reports a failure and returns false, which Hold uses to stop; Expect ignores the result and the
// scenario goes on.
bool Runner::check(const Scenario& s, const Command& c, ScenarioResult& r) {
  const Value actual = module_.read(*c.condition.var);
  if (holds(c.condition, actual)) return true;
  ++r.failures;
  std::string shown = format_value(actual);
  if (c.condition.op == Op::Bits) {
    char bits[32];
    // Two hex digits per byte of the variable: a 2-byte value of 165 is shown as 0x00A5.
    std::snprintf(bits, sizeof bits, " = 0x%0*llX", static_cast<int>(2 * c.condition.var->size),
                  static_cast<unsigned long long>(actual.raw));
    shown += bits;
  }
  std::fprintf(out_, "%s:%d: expected %s, actual %s (t = %s, cycle %llu)\n", s.path.c_str(), c.line,
               c.condition.text.c_str(), shown.c_str(), format_seconds(module_.time_ns()).c_str(),
               static_cast<unsigned long long>(scenario_cycles_));
  return false;
}

ScenarioResult Runner::run(const Scenario& s) {
  ScenarioResult r{s.path};
  current_ = s.path;
  forces_.clear();
  scenario_cycles_ = 0;
  view_.set_break(options_.break_offset, options_.break_code);
  view_.install();
  module_.reset_time();
  // Taken together with the time reset, so that simulated time 0 and this moment match in
  // real-time runs.
  wall_start_ = std::chrono::steady_clock::now();
  module_.initialise(0);
  print_watch_header();
  auto cycles_for = [&](int64_t ns) {
    // Rounds up, so a part of a cycle becomes a whole one: 250 ms at a period of 100 ms gives 3
    // cycles. The period is read at each call because a command can change it.
    return static_cast<uint64_t>((ns + module_.period_ns() - 1) / module_.period_ns());
  };
  for (const Command& c : s.commands) {
    // Leaves the loop and not the function, so the view is still uninstalled and the summary
    // printed.
    if (view_.hit()) break;
    switch (c.kind) {
      case Command::Set: module_.write(*c.var, c.value.raw); break;
      case Command::Force:
        // A variable has at most one entry in forces_: forcing it again replaces the value.
        std::erase_if(forces_, [&](const auto& f) { return f.first == c.var; });
        forces_.push_back({c.var, c.value});
        // Written at once as well, so an expectation before the next cycle already sees it.
        module_.write(*c.var, c.value.raw);
        break;
      // The variable keeps its present value; it is just no longer rewritten before each cycle.
      case Command::Release: std::erase_if(forces_, [&](const auto& f) { return f.first == c.var; }); break;
      case Command::ReleaseAll: forces_.clear(); break;
      case Command::Run: {
        // A cycle count of 0 means the command gave a duration instead.
        const uint64_t n = c.cycles ? c.cycles : cycles_for(c.duration_ns);
        for (uint64_t i = 0; i < n && !view_.hit(); ++i) cycle();
        break;
      }
      case Command::Expect:
        ++r.expectations;
        check(s, c, r);
        break;
      case Command::Wait: {
        ++r.expectations;
        const uint64_t n = cycles_for(c.duration_ns);
        // Tested before the first cycle, so a condition that already holds passes without time
        // going by.
        bool met = holds(c.condition, module_.read(*c.condition.var));
        for (uint64_t i = 0; i < n && !met && !view_.hit(); ++i) {
          cycle();
          met = holds(c.condition, module_.read(*c.condition.var));
        }
        // A halt at the breakpoint cuts the wait short and is not counted as a failure.
        if (!met && !view_.hit()) {
          ++r.failures;
          std::fprintf(out_, "%s:%d: %s did not become true within %s, actual %s (t = %s)\n", s.path.c_str(), c.line,
                       c.condition.text.c_str(), format_seconds(c.duration_ns).c_str(),
                       format_value(module_.read(*c.condition.var)).c_str(), format_seconds(module_.time_ns()).c_str());
        }
        break;
      }
      case Command::Hold: {
        ++r.expectations;
        const uint64_t n = cycles_for(c.duration_ns);
        for (uint64_t i = 0; i < n && !view_.hit(); ++i) {
          cycle();
          // Stops at the first cycle that breaks the condition, so one hold adds at most one
          // failure.
          if (!check(s, c, r)) break;
        }
        break;
      }
      case Command::Init: module_.initialise(c.reason); break;
      case Command::Period: module_.set_period_ns(c.duration_ns); break;
      case Command::Echo: std::fprintf(out_, "%s: %s (t = %s)\n", s.path.c_str(), c.text.c_str(), format_seconds(module_.time_ns()).c_str()); break;
    }
  }
  r.halted = view_.hit();
  BreakpointView::uninstall();
  std::fprintf(out_, "%s %s: %u expectations, %u failed, %llu cycles, %s simulated%s\n",
               r.failures ? "FAIL" : "PASS", s.path.c_str(), r.expectations, r.failures,
               static_cast<unsigned long long>(scenario_cycles_), format_seconds(module_.time_ns()).c_str(),
               r.halted ? ", halted at the breakpoint" : "");
  return r;
}

namespace {

// Signal names are placed in element text, where these three characters are the ones that need
// escaping.
std::string svg_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

}  // namespace

bool Runner::finish(std::string& error) {
  if (!options_.trace_path.empty()) {
    std::ofstream csv(options_.trace_path);
    csv << "scenario,time_s";
    for (const Variable* v : options_.signals) csv << "," << v->name;
    csv << "\n" << trace_rows_;
    if (!csv) {
      error = "cannot write " + options_.trace_path;
      return false;
    }
  }
  if (!options_.svg_path.empty()) {
    // One panel per signal, stacked, sharing the time axis.
    const double width = 900, panel = 120, left = 190, right = 20, top = 20;
    const size_t n = options_.signals.size();
    // Each signal takes its panel and a gap of 20: two signals give 20 + 2 * 140 + 30 = 330.
    const double height = top + n * (panel + 20) + 30;
    const double t0 = samples_.empty() ? 0 : samples_.front().time_s;
    // The small minimum span keeps the division by t1 - t0 below from being a division by zero
    // when there is one sample.
    const double t1 = samples_.empty() ? 1 : std::max(samples_.back().time_s, t0 + 1e-9);
    std::ofstream svg(options_.svg_path);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // Thins long runs: 10,000 samples give a stride of 5 and 2000 points, while fewer than 4000
    // samples are drawn in full.
    const size_t stride = std::max<size_t>(1, samples_.size() / 2000);
    for (size_t k = 0; k < n; ++k) {
      double lo = INFINITY, hi = -INFINITY;
      for (const Sample& s : samples_)
        if (std::isfinite(s.values[k])) lo = std::min(lo, s.values[k]), hi = std::max(hi, s.values[k]);
      // Without a finite sample lo and hi are still at their infinities, and the panel gets the
      // range 0 to 1.
      if (!(lo <= hi)) lo = 0, hi = 1;
      // A constant signal would make the range zero and the scaling divide by it. A constant 5
      // gets 4.5 to 5.5 and is drawn across the middle.
      if (hi - lo < 1e-12) lo -= 0.5, hi += 0.5;
      const double y0 = top + k * (panel + 20);
      svg << "<rect x=\"" << left << "\" y=\"" << y0 << "\" width=\"" << width - left - right << "\" height=\"" << panel
          << "\" fill=\"none\" stroke=\"#999\"/>\n";
      svg << "<text x=\"10\" y=\"" << y0 + panel / 2 << "\">" << svg_escape(options_.signals[k]->name) << "</text>\n";
      svg << "<text x=\"" << left - 5 << "\" y=\"" << y0 + 10 << "\" text-anchor=\"end\">" << hi << "</text>\n";
      svg << "<text x=\"" << left - 5 << "\" y=\"" << y0 + panel << "\" text-anchor=\"end\">" << lo << "</text>\n";
      svg << "<polyline fill=\"none\" stroke=\"#1565c0\" stroke-width=\"1.5\" points=\"";
      for (size_t i = 0; i < samples_.size(); i += stride) {
        const Sample& s = samples_[i];
        if (!std::isfinite(s.values[k])) continue;
        const double x = left + (s.time_s - t0) / (t1 - t0) * (width - left - right);
        // SVG's y grows downwards, so the value is subtracted from the panel's lower edge: 7.5 in
        // a range of 0 to 10 lies 30 below the top of the 120 high panel.
        const double y = y0 + panel - (s.values[k] - lo) / (hi - lo) * panel;
        svg << x << "," << y << " ";
      }
      svg << "\"/>\n";
    }
    svg << "<text x=\"" << left << "\" y=\"" << height - 8 << "\">" << t0 << " s</text>\n";
    svg << "<text x=\"" << width - right << "\" y=\"" << height - 8 << "\" text-anchor=\"end\">" << t1
        << " s (simulated time)</text>\n</svg>\n";
    if (!svg) {
      error = "cannot write " + options_.svg_path;
      return false;
    }
  }
  return true;
}

}  // namespace qvsim
