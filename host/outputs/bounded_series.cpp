/*
 * Keeps a growing series in a limited number of buckets, each holding the lowest and highest
 * finite value of every signal with its time. Once 2 * limit_ buckets are full, neighbours are
 * merged and a bucket covers twice as many samples, so detail shrinks while extremes survive.
 * Pinned rows are stored apart and never merged; rows() weaves them in by time, which relies on
 * samples and pins arriving in time order.
 */
#include "bounded_series.h"

#include <algorithm>
#include <cmath>

namespace qvsim {

void BoundedSeries::merge_pairs() {
  std::vector<Bucket> merged;
  merged.reserve(buckets_.size() / 2 + 1);
  for (size_t i = 0; i < buckets_.size(); i += 2) {
    Bucket b = std::move(buckets_[i]);
    // With an odd count the last bucket has no partner and moves over unchanged.
    if (i + 1 < buckets_.size()) {
      const Bucket& next = buckets_[i + 1];
      for (size_t k = 0; k < signals_; ++k) {
        // NaN never wins a comparison, so a finite value replaces it.
        if (next.low[k].value < b.low[k].value || std::isnan(b.low[k].value)) b.low[k] = next.low[k];
        if (next.high[k].value > b.high[k].value || std::isnan(b.high[k].value)) b.high[k] = next.high[k];
      }
      b.samples += next.samples;
      b.last_s = next.last_s;
    }
    merged.push_back(std::move(b));
  }
  buckets_ = std::move(merged);
  per_bucket_ *= 2;
}

void BoundedSeries::add(double t, const std::vector<double>& values) {
  last_time_ = t;
  if (buckets_.empty() || buckets_.back().samples >= per_bucket_) {
    if (buckets_.size() >= 2 * limit_) merge_pairs();
    // Tested again because a merge doubles per_bucket_: a last bucket left without a partner now
    // has room and takes the sample itself.
    if (buckets_.empty() || buckets_.back().samples >= per_bucket_) {
      Bucket b;
      b.first_s = t;
      b.low.assign(signals_, Extreme{NAN, t});
      b.high.assign(signals_, Extreme{NAN, t});
      buckets_.push_back(std::move(b));
    }
  }
  Bucket& b = buckets_.back();
  b.last_s = t;
  for (size_t k = 0; k < signals_; ++k) {
    const double v = values[k];
    if (!std::isfinite(v)) continue;
    // The negated comparison is also true against the initial NaN, so the first finite value sets
    // both extremes.
    if (!(v >= b.low[k].value)) b.low[k] = {v, t};
    if (!(v <= b.high[k].value)) b.high[k] = {v, t};
  }
  ++b.samples;
}

void BoundedSeries::pin(double t, const std::vector<double>& values) {
  // A pin may be older than the newest sample, so it must not move the last time back.
  last_time_ = std::max(last_time_, t);
  pinned_.push_back({t, values});
}

void BoundedSeries::clear() {
  buckets_.clear();
  buckets_.shrink_to_fit();
  pinned_.clear();
  per_bucket_ = 1;
  last_time_ = 0;
}

namespace {

bool same(const BoundedSeries::Row& a, const BoundedSeries::Row& b) {
  // NaN differs from itself, so two NaNs are matched explicitly; otherwise a pin with a gap would
  // repeat an identical row.
  if (a.time_s != b.time_s) return false;
  for (size_t k = 0; k < a.values.size(); ++k)
    if (!(a.values[k] == b.values[k] || (std::isnan(a.values[k]) && std::isnan(b.values[k])))) return false;
  return true;
}

}  // namespace

std::vector<BoundedSeries::Row> BoundedSeries::rows() const {
  std::vector<Row> out;
  out.reserve(2 * buckets_.size() + pinned_.size());
  size_t p = 0;
  auto emit = [&](Row row) {
    // Only strictly earlier pins go in front; one at the row's own time follows it and is dropped
    // if equal.
    while (p < pinned_.size() && pinned_[p].time_s < row.time_s) {
      if (out.empty() || !same(out.back(), pinned_[p])) out.push_back(pinned_[p]);
      ++p;
    }
    out.push_back(std::move(row));
  };
  for (const Bucket& b : buckets_) {
    Row first{b.first_s, std::vector<double>(signals_)}, second{b.last_s, std::vector<double>(signals_)};
    for (size_t k = 0; k < signals_; ++k) {
      // The two rows stand at the bucket's ends but keep the order of the extremes: a high of 9 at
      // 3 s and a low of 2 at 5 s in a bucket from 1 to 8 s give 9 at 1 s, then 2 at 8 s.
      const bool low_first = b.low[k].time_s <= b.high[k].time_s;
      first.values[k] = low_first ? b.low[k].value : b.high[k].value;
      second.values[k] = low_first ? b.high[k].value : b.low[k].value;
    }
    if (b.samples == 1) {
      emit(std::move(first));
    } else {
      emit(std::move(first));
      emit(std::move(second));
    }
  }
  for (; p < pinned_.size(); ++p)
    if (out.empty() || !same(out.back(), pinned_[p])) out.push_back(pinned_[p]);
  return out;
}

}  // namespace qvsim
