#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "whole_file.h"
#include "scenario.h"
#include "text.h"
#include "utf8_text.h"
#include "values.h"

namespace qvsim {

namespace {

constexpr double kWidth = 900, kPanel = 120, kLeft = 190, kRight = 20, kGap = 20, kTitle = 30, kAxis = 30, kLine = 16;
constexpr double kPlot = kWidth - kLeft - kRight;  // a panel's width
constexpr size_t kListed = 20;  // failures listed under a chart, at most
// Where the result goes in a scenario's titles: known only at its end.
constexpr std::string_view kResult = "\x01result\x01";

struct Badge {
  const char* word;
  const char* colour;
};

Badge badge(Outcome o) {
  switch (o) {
    case Outcome::Passed: return {"PASS", "#2e7d32"};
    case Outcome::Failed: return {"FAIL", "#d50000"};
    case Outcome::Halted: return {"HALTED", "#ef6c00"};
    case Outcome::NothingChecked: return {"CHECKED NOTHING", "#757575"};
    case Outcome::Interrupted: return {"INTERRUPTED", "#6a1b9a"};
  }
  return {"?", "#000"};
}

std::string svg_text(const std::string& s) { return xml_escape(utf8_text(s)); }

}  // namespace

void SvgChart::on_scenario_start(const Scenario& s) {
  title_ = path_ = s.path;
  segment_ = 1;
  series_.clear();
  failures_.clear();
  scenario_from_ = charts_.size();
}

void SvgChart::on_check(const CheckEvent& e) {
  if (e.passed) return;
  const std::string place = e.command ? e.command->where() : std::to_string(e.where.line);
  failures_.push_back({static_cast<double>(e.where.time_ns) / 1e9,
                       place + ": " + e.message + " (t = " + format_seconds(e.where.time_ns) + ")"});
}

void SvgChart::on_cycle_end(const Where& w) {
  sample_.resize(signals_.size());
  for (size_t k = 0; k < signals_.size(); ++k) sample_[k] = numeric(module_.read(*signals_[k]));
  series_.add(static_cast<double>(w.time_ns) / 1e9, sample_);
}

void SvgChart::on_scenario_end(const ScenarioResult& r) {
  if (r.outcome == Outcome::Interrupted) title_ += " (incomplete: interrupted)";
  draw();
  // The result in each of the scenario's charts (one per restore segment).
  const Badge b = badge(r.outcome);
  const std::string shown = std::string("<tspan fill=\"") + b.colour + "\">" + b.word + "</tspan> ";
  for (size_t at = charts_.find(kResult, scenario_from_); at != std::string::npos; at = charts_.find(kResult, at))
    charts_.replace(at, kResult.size(), shown);
}

void SvgChart::on_restore(const Where&) {
  draw();
  title_ = path_ + " (segment " + std::to_string(++segment_) + ", after a restore)";
}

namespace {

// A round step for about n ticks over span: 1, 2 or 5 times a power of ten.
double round_step(double span, int n) {
  const double raw = span / n;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return text;
}

std::string byte_text(double v) {
  char text[16];
  std::snprintf(text, sizeof text, "16#%02X", static_cast<unsigned>(std::lround(v)) & 0xFFu);
  return text;
}

const char* const kColours[] = {"#1565c0", "#c62828", "#2e7d32", "#6a1b9a", "#ef6c00", "#00838f", "#4e342e", "#ad1457"};

// The values a panel spans, from top to bottom of its height.
struct ValueScale {
  double lo, hi;
  bool constant;  // one value all along
  double y0;      // the panel's top
  double y(double value) const { return y0 + kPanel - (value - lo) / (hi - lo) * kPanel; }
};

// The finite values of signal k in rows, or 0 to 1 for a BOOL or for none;
// one value all along gets half a unit either side.
ValueScale value_scale(const Variable& v, const std::vector<BoundedSeries::Row>& rows, size_t k, double y0) {
  double lo = INFINITY, hi = -INFINITY;
  for (const BoundedSeries::Row& r : rows)
    if (std::isfinite(r.values[k])) lo = std::min(lo, r.values[k]), hi = std::max(hi, r.values[k]);
  if (!(lo <= hi)) lo = 0, hi = 1;
  if (v.type == VarType::Bool) lo = 0, hi = 1;
  const bool constant = hi - lo < 1e-12;
  if (constant) lo -= 0.5, hi += 0.5;
  return {lo, hi, constant, y0};
}

// Left of a panel: the signal's colour, name, type and unit.
void draw_legend(std::ostream& svg, const Variable& v, const char* colour, double y0) {
  const std::string unit = unit_of(v);
  svg << "<rect x=\"10\" y=\"" << y0 + kPanel / 2 - 9 << "\" width=\"10\" height=\"10\" fill=\"" << colour << "\"/>\n";
  svg << "<text x=\"26\" y=\"" << y0 + kPanel / 2 << "\">" << svg_text(v.name) << "</text>\n";
  svg << "<text x=\"26\" y=\"" << y0 + kPanel / 2 + 15 << "\" fill=\"#666\">" << type_name(v.type)
      << (unit.empty() ? "" : ", " + svg_text(unit)) << "</text>\n";
}

// Beside a panel's value axis: its top and bottom values, in the signal's type.
void draw_value_labels(std::ostream& svg, const Variable& v, const ValueScale& scale) {
  const double lo = scale.lo, hi = scale.hi, y0 = scale.y0;
  if (scale.constant && v.type != VarType::Bool) {
    // One value all along: labelled where it is drawn, not at values it never took.
    const double at = (lo + hi) / 2;
    svg << "<text x=\"" << kLeft - 5 << "\" y=\"" << scale.y(at) + 4 << "\" text-anchor=\"end\">"
        << (v.type == VarType::Byte ? byte_text(at) : number(at)) << "</text>\n";
  } else {
    const std::string hi_text = v.type == VarType::Bool ? "TRUE" : v.type == VarType::Byte ? byte_text(hi) : number(hi);
    const std::string lo_text = v.type == VarType::Bool ? "FALSE" : v.type == VarType::Byte ? byte_text(lo) : number(lo);
    svg << "<text x=\"" << kLeft - 5 << "\" y=\"" << y0 + 10 << "\" text-anchor=\"end\">" << hi_text << "</text>\n";
    svg << "<text x=\"" << kLeft - 5 << "\" y=\"" << y0 + kPanel << "\" text-anchor=\"end\">" << lo_text << "</text>\n";
  }
}

}  // namespace

double SvgChart::TimeAxis::x(double t) const { return kLeft + (t - t0) / (t1 - t0) * kPlot; }

void SvgChart::draw() {
  std::ostringstream svg;
  const double top = height_;
  const size_t n = signals_.size();
  const double t1 = std::max(series_.last_time(), 1e-9);
  const TimeAxis time{0, t1, round_step(t1, 8)};
  const std::vector<BoundedSeries::Row> rows = series_.rows();
  svg << "<g>\n<text x=\"10\" y=\"" << top + 20 << "\" font-weight=\"bold\">" << kResult << svg_text(title_) << "</text>\n";
  for (size_t k = 0; k < n; ++k) draw_panel(svg, k, rows, time, top + kTitle + k * (kPanel + kGap));
  const double bottom = top + kTitle + n * (kPanel + kGap);
  draw_failure_marks(svg, time, top, bottom);
  draw_time_axis(svg, time, bottom);
  const double listed = draw_failure_list(svg, bottom + kAxis);
  svg << "</g>\n";
  charts_ += svg.str();
  height_ = listed + (failures_.empty() ? 0 : kLine / 2);
  series_.clear();
  failures_.clear();
}

void SvgChart::draw_panel(std::ostream& svg, size_t k, const std::vector<BoundedSeries::Row>& rows, const TimeAxis& time,
                          double y0) const {
  const Variable& v = *signals_[k];
  const char* colour = kColours[k % (sizeof kColours / sizeof kColours[0])];
  const ValueScale scale = value_scale(v, rows, k, y0);
  // Panel, time grid, legend, value labels.
  svg << "<rect x=\"" << kLeft << "\" y=\"" << y0 << "\" width=\"" << kPlot << "\" height=\"" << kPanel
      << "\" fill=\"none\" stroke=\"#999\"/>\n";
  for (double t = time.t0; t <= time.t1 + 1e-9; t += time.tick)
    svg << "<line x1=\"" << time.x(t) << "\" y1=\"" << y0 << "\" x2=\"" << time.x(t) << "\" y2=\"" << y0 + kPanel
        << "\" stroke=\"#e0e0e0\"/>\n";
  draw_legend(svg, v, colour, y0);
  draw_value_labels(svg, v, scale);
  // The series in time order, as steps: a sample holds from its cycle's
  // end to the next, so that a one-cycle event is a pulse, not a spike,
  // and a REAL that jumps is not a ramp.
  svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.5\" points=\"";
  bool first = true;
  double last_y = 0;
  for (const BoundedSeries::Row& r : rows) {
    if (!std::isfinite(r.values[k])) continue;
    const double x = time.x(r.time_s), y = scale.y(r.values[k]);
    if (!first) svg << x << "," << last_y << " ";
    svg << x << "," << y << " ";
    first = false;
    last_y = y;
  }
  svg << "\"/>\n";
}

void SvgChart::draw_failure_marks(std::ostream& svg, const TimeAxis& time, double top, double bottom) const {
  // Every failed expectation: a red line through the panels at its time,
  // drawn over the series, and a numbered mark above them.
  // Failures at one time share a line and are numbered together ("1-3").
  for (size_t f = 0, next = 0; f < failures_.size(); f = next) {
    std::string all = failures_[f].text;
    for (next = f + 1; next < failures_.size() && failures_[next].time_s == failures_[f].time_s; ++next)
      all += "\n" + failures_[next].text;
    const double x = time.x(std::clamp(failures_[f].time_s, time.t0, time.t1));
    svg << "<line class=\"failure\" x1=\"" << x << "\" y1=\"" << top + kTitle << "\" x2=\"" << x << "\" y2=\""
        << bottom - kGap << "\" stroke=\"#d50000\" stroke-width=\"2\" stroke-dasharray=\"5,3\"><title>"
        << svg_text(all) << "</title></line>\n";
    if (f >= kListed) continue;
    const std::string label = std::to_string(f + 1) + (next - f > 1 ? "-" + std::to_string(std::min(next, kListed)) : "");
    const double w = 8 + 6.0 * static_cast<double>(label.size());
    svg << "<rect x=\"" << x - w / 2 << "\" y=\"" << top + kTitle + 1 << "\" width=\"" << w
        << "\" height=\"14\" fill=\"white\" stroke=\"#d50000\"/>\n"
        << "<text x=\"" << x << "\" y=\"" << top + kTitle + 12 << "\" text-anchor=\"middle\" fill=\"#d50000\" font-size=\"10\" font-weight=\"bold\">"
        << label << "</text>\n";
  }
}

void SvgChart::draw_time_axis(std::ostream& svg, const TimeAxis& time, double bottom) {
  for (double t = time.t0; t <= time.t1 + 1e-9; t += time.tick)
    svg << "<text x=\"" << time.x(t) << "\" y=\"" << bottom - kGap + 14 << "\" text-anchor=\"middle\">" << number(t)
        << "</text>\n";
  svg << "<text x=\"" << kWidth - kRight << "\" y=\"" << bottom + 10 << "\" text-anchor=\"end\">simulated time, s</text>\n";
}

double SvgChart::draw_failure_list(std::ostream& svg, double y) const {
  for (size_t f = 0; f < failures_.size() && f <= kListed; ++f, y += kLine) {
    const std::string text = f < kListed ? std::to_string(f + 1) + ". " + failures_[f].text
                                         : "and " + std::to_string(failures_.size() - kListed) + " more failed expectations";
    svg << "<text x=\"10\" y=\"" << y << "\" fill=\"#b71c1c\">" << svg_text(text) << "</text>\n";
  }
  return y;
}

bool SvgChart::write(const std::string& path, std::string& error) const {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << std::max(height_, 60.0)
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << charts_ << "</svg>\n";
  return write_whole_file(path, svg.str(), "chart", error);
}

}  // namespace qvsim
