// --svg: the chosen signals over simulated time, one chart per scenario,
// each with its own time axis, stacked in one SVG file. A scenario's series
// is bounded (minimum and maximum per bucket), so that no spike is lost and
// memory does not grow with the run's length. Each chart shows the
// scenario's result (PASS, FAIL, ...) and a red line at the time of every
// failed expectation, which is listed under it with its file:line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "bounded_series.h"
#include "events.h"
#include "loaded_module.h"

namespace qvsim {

class SvgChart : public Listener {
 public:
  SvgChart(const LoadedModule& module, std::vector<const Variable*> signals)
      : module_(module), signals_(std::move(signals)), series_(signals_.size(), 1000) {}

  void on_scenario_start(const Scenario& s) override;
  void on_cycle_end(const Where& w) override;
  void on_check(const CheckEvent& e) override;
  void on_scenario_end(const ScenarioResult& r) override;
  // After a restore time starts again: the chart so far is closed, a new one begins.
  void on_restore(const Where& w) override;
  // Writes the file; false with a message on failure.
  bool write(const std::string& path, std::string& error) const;

 private:
  struct Failure {
    double time_s;
    std::string text;  // file:line: message
  };
  // The time axis a chart's panels share, from t0 to t1 seconds with a
  // round tick.
  struct TimeAxis {
    double t0, t1, tick;
    double x(double t) const;  // where t is drawn
  };

  void draw();  // the running scenario's chart, then a fresh series
  // The parts of a chart from top to bottom, each written into svg: a
  // panel per signal (frame, time grid, legend, value labels, series) with
  // its top at y0; the failures' marks over the panels; the time axis
  // under them; the list of failures from y, which returns where it ends.
  void draw_panel(std::ostream& svg, size_t k, const std::vector<BoundedSeries::Row>& rows, const TimeAxis& time,
                  double y0) const;
  void draw_failure_marks(std::ostream& svg, const TimeAxis& time, double top, double bottom) const;
  static void draw_time_axis(std::ostream& svg, const TimeAxis& time, double bottom);
  double draw_failure_list(std::ostream& svg, double y) const;

  const LoadedModule& module_;
  std::vector<const Variable*> signals_;
  std::string title_;
  BoundedSeries series_;  // of the running scenario; a chart is 690 pixels wide
  std::vector<double> sample_;  // the signals at a cycle's end
  std::string path_;
  unsigned segment_ = 1;
  std::vector<Failure> failures_;  // of the running chart
  std::string charts_;           // finished charts
  size_t scenario_from_ = 0;     // where the running scenario's charts begin in charts_
  double height_ = 0;
};

}  // namespace qvsim
