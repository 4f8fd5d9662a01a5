// The bounded series past its edges: a sample with no finite value never
// becomes a bucket's extreme, a checked value at the time of a row with no
// value is kept, and a cleared series buckets as a new one does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bounded_series.h"

namespace qvsim {
namespace {

TEST(BoundedSeries, ASampleWithNoFiniteValueIsNeverABucketsExtreme) {
  const double kInf = std::numeric_limits<double>::infinity();
  BoundedSeries s(1, 4);
  // Every fourth sample has no finite value, at each position of the buckets as they grow.
  for (int i = 0; i < 1000; ++i) {
    const double v = i % 4 == 3 ? (i % 8 == 3 ? NAN : (i % 16 == 7 ? kInf : -kInf)) : double(i % 19) - 9;
    s.add(i, {v});
  }
  double low = 0, high = 0;
  for (const auto& r : s.rows()) {
    ASSERT_TRUE(std::isfinite(r.values[0])) << "t = " << r.time_s;
    low = std::min(low, r.values[0]);
    high = std::max(high, r.values[0]);
  }
  EXPECT_EQ(low, -9.0);
  EXPECT_EQ(high, 9.0);
}

TEST(BoundedSeries, KeepsACheckedValueAtTheTimeOfARowWithNoValue) {
  BoundedSeries s(2, 4);
  s.add(0.1, {NAN, 1.0});
  s.pin(0.1, {5.0, 1.0});  // the same time, a value where the cycle had none
  const auto rows = s.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(std::isnan(rows[0].values[0]));
  EXPECT_EQ(rows[1].time_s, 0.1);
  EXPECT_EQ(rows[1].values[0], 5.0);
}

TEST(BoundedSeries, AClearedSeriesBucketsAsANewOne) {
  auto feed = [](BoundedSeries& s) {
    for (int i = 0; i < 500; ++i) s.add(i, {double((i * 37) % 101)});
  };
  BoundedSeries fresh(1, 8), cleared(1, 8);
  feed(cleared);
  feed(cleared);
  cleared.clear();
  feed(fresh);
  feed(cleared);
  const auto a = fresh.rows(), b = cleared.rows();
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].time_s, b[k].time_s) << k;
    EXPECT_EQ(a[k].values, b[k].values) << k;
  }
}

}  // namespace
}  // namespace qvsim
