/*
 * Collects one sample per cycle and, when a scenario ends, turns the samples into a chart with one
 * panel per signal. Finished charts pile up as SVG text in charts_, while height_ holds the y
 * position where the next one starts. The samples are dropped after each chart. write() wraps the
 * collected text in a document, so it covers only scenarios that have already ended.
 */
#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "scenario.h"
#include "values.h"

namespace qvsim {

namespace {

constexpr double kWidth = 900, kPanel = 120, kLeft = 190, kRight = 20, kGap = 20, kTitle = 30, kAxis = 30;

// Works on single input characters, so the & of an entity it has just added is not escaped again.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

}  // namespace

void SvgChart::on_scenario_start(const Scenario& s) {
  title_ = s.path;
  samples_.clear();
}

void SvgChart::on_cycle_end(const Where& w) {
  Sample s{static_cast<double>(w.time_ns) / 1e9, {}};
  // Values are stored in the order of signals_, which lets the chart code use one index k for
  // both.
  for (const Variable* v : signals_) s.values.push_back(numeric(module_.read(*v)));
  samples_.push_back(std::move(s));
}

void SvgChart::on_scenario_end(const ScenarioResult& r) {
  if (r.outcome == Outcome::Interrupted) title_ += " (incomplete: interrupted)";
  std::ostringstream svg;
  const double top = height_;
  const size_t n = signals_.size();
  const double t0 = 0;
  // The floor of 1e-9 keeps the divisor for x above zero when the last sample is at time 0.
  const double t1 = samples_.empty() ? 1 : std::max(samples_.back().time_s, 1e-9);
  svg << "<g>\n<text x=\"10\" y=\"" << top + 20 << "\" font-weight=\"bold\">" << escape(title_) << "</text>\n";
  // At most about two points per pixel column: the minimum and the maximum
  // of each bucket, so that no spike is lost.
  const size_t buckets = 1400;
  for (size_t k = 0; k < n; ++k) {
    double lo = INFINITY, hi = -INFINITY;
    for (const Sample& s : samples_)
      if (std::isfinite(s.values[k])) lo = std::min(lo, s.values[k]), hi = std::max(hi, s.values[k]);
    // Without a finite sample lo stays above hi, and the panel falls back to 0 to 1.
    if (!(lo <= hi)) lo = 0, hi = 1;
    // A constant signal would give a zero divisor for y: a steady 5 gets the range 4.5 to 5.5 and
    // runs through the middle.
    if (hi - lo < 1e-12) lo -= 0.5, hi += 0.5;
    const double y0 = top + kTitle + k * (kPanel + kGap);
    svg << "<rect x=\"" << kLeft << "\" y=\"" << y0 << "\" width=\"" << kWidth - kLeft - kRight << "\" height=\""
        << kPanel << "\" fill=\"none\" stroke=\"#999\"/>\n";
    svg << "<text x=\"10\" y=\"" << y0 + kPanel / 2 << "\">" << escape(signals_[k]->name) << "</text>\n";
    svg << "<text x=\"" << kLeft - 5 << "\" y=\"" << y0 + 10 << "\" text-anchor=\"end\">" << hi << "</text>\n";
    svg << "<text x=\"" << kLeft - 5 << "\" y=\"" << y0 + kPanel << "\" text-anchor=\"end\">" << lo << "</text>\n";
    svg << "<polyline fill=\"none\" stroke=\"#1565c0\" stroke-width=\"1.5\" points=\"";
    // The division rounds down: 5000 samples give 3 per bucket, and fewer than 2800 give 1, so
    // every sample is its own bucket.
    const size_t per = std::max<size_t>(1, samples_.size() / buckets);
    for (size_t i = 0; i < samples_.size(); i += per) {
      const size_t end = std::min(samples_.size(), i + per);
      size_t at_min = i, at_max = i;
      for (size_t j = i; j < end; ++j) {
        if (samples_[j].values[k] < samples_[at_min].values[k]) at_min = j;
        if (samples_[j].values[k] > samples_[at_max].values[k]) at_max = j;
      }
      // The earlier of the two comes first, so the line never runs back in time.
      for (size_t j : {std::min(at_min, at_max), std::max(at_min, at_max)}) {
        const Sample& s = samples_[j];
        if (!std::isfinite(s.values[k])) continue;
        const double x = kLeft + (s.time_s - t0) / (t1 - t0) * (kWidth - kLeft - kRight);
        // SVG y grows downwards, so lo lands on the panel's bottom edge and hi on its top.
        const double y = y0 + kPanel - (s.values[k] - lo) / (hi - lo) * kPanel;
        svg << x << "," << y << " ";
        if (at_min == at_max) break;
      }
    }
    svg << "\"/>\n";
  }
  const double bottom = top + kTitle + n * (kPanel + kGap);
  svg << "<text x=\"" << kLeft << "\" y=\"" << bottom + 10 << "\">" << t0 << " s</text>\n";
  svg << "<text x=\"" << kWidth - kRight << "\" y=\"" << bottom + 10 << "\" text-anchor=\"end\">" << t1
      << " s (simulated time)</text>\n</g>\n";
  charts_ += svg.str();
  // Two signals take 30 + 2 * 140 + 30 = 340 units, and the next chart starts below them.
  height_ = bottom + kAxis;
  samples_.clear();
  samples_.shrink_to_fit();
}

bool SvgChart::write(const std::string& path, std::string& error) const {
  std::ofstream svg(path, std::ios::binary);
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << std::max(height_, 60.0)
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << charts_ << "</svg>\n";
  // Closing before the test lets a failure in the final flush show in the stream state too.
  svg.close();
  if (!svg) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qvsim
