// Signals over a run's time, kept in a bounded number of buckets: every
// sample as it is while they fit, and beyond that each bucket holds the
// minimum and the maximum of every signal, two buckets merging into one as
// the run grows. No spike is lost, and memory does not grow with the run.
// Pinned rows (the values where an expectation was checked) are kept exactly.
#pragma once

#include <cstddef>
#include <vector>

namespace qvsim {

class BoundedSeries {
 public:
  struct Row {
    double time_s;
    std::vector<double> values;  // NaN where a signal has no finite value
  };

  BoundedSeries(size_t signals, size_t buckets) : signals_(signals), limit_(buckets) {}

  void add(double time_s, const std::vector<double>& values);
  // A row kept exactly, whatever the bucketing does.
  void pin(double time_s, const std::vector<double>& values);
  void clear();

  // In time order: a bucket of one sample as that sample; a bucket of more
  // as two rows at its first and last time, each signal's extremes in the
  // order they came. A pinned row equal to the row before it is left out.
  std::vector<Row> rows() const;
  bool empty() const { return buckets_.empty() && pinned_.empty(); }
  double last_time() const { return last_time_; }

 private:
  struct Extreme {
    double value;
    double time_s;  // of the sample, for the order of low and high
  };
  struct Bucket {
    double first_s = 0, last_s = 0;
    std::vector<Extreme> low, high;
    size_t samples = 0;
  };
  void merge_pairs();

  size_t signals_, limit_;
  std::vector<Bucket> buckets_;
  std::vector<Row> pinned_;
  size_t per_bucket_ = 1;
  double last_time_ = 0;
};

}  // namespace qvsim
