// The bounded series behind the charts: exact while the samples fit, then
// minimum and maximum per bucket, so that a spike of one sample survives any
// run length; pinned rows kept exactly; the size bounded.
#include <gtest/gtest.h>

#include <cmath>

#include "bounded_series.h"

namespace qvsim {
namespace {

TEST(BoundedSeries, KeepsEverySampleWhileTheyFit) {
  BoundedSeries s(2, 4);
  for (int i = 0; i < 8; ++i) s.add(i * 0.1, {double(i), i == 3 ? NAN : -double(i)});
  s.pin(0.5, {5.0, -5.0});  // a check after that cycle: the same row, not a second one
  const auto rows = s.rows();
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_DOUBLE_EQ(rows[5].time_s, 0.5);
  EXPECT_EQ(rows[5].values[0], 5.0);
  EXPECT_EQ(rows[5].values[1], -5.0);
  EXPECT_TRUE(std::isnan(rows[3].values[1]));  // no value is not zero
}

TEST(BoundedSeries, KeepsAOneSampleSpikeAndStaysBoundedOverAnyLength) {
  for (const long n : {9L, 1000L, 123457L, 2000000L}) {
    BoundedSeries s(2, 100);
    const long spike = n * 2 / 3;
    for (long i = 0; i < n; ++i) s.add(double(i), {i == spike ? 7.0 : 1.0, i == spike ? -7.0 : 1.0});
    const auto rows = s.rows();
    EXPECT_LE(rows.size(), 400u) << n;
    double high = 0, low = 0, at = -1;
    for (const auto& r : rows) {
      if (r.values[0] > high) high = r.values[0], at = r.time_s;
      low = std::min(low, r.values[1]);
    }
    EXPECT_EQ(high, 7.0) << n;
    EXPECT_EQ(low, -7.0) << n;
    // Drawn within the spike's own bucket: no further away than a bucket is wide.
    EXPECT_LE(std::fabs(at - double(spike)), double(n) / 100) << n;
    for (size_t k = 1; k < rows.size(); ++k) ASSERT_LE(rows[k - 1].time_s, rows[k].time_s) << n;
  }
}

TEST(BoundedSeries, PinnedRowsAreExactAndNotRepeated) {
  BoundedSeries s(1, 10);
  for (int i = 0; i < 100000; ++i) {
    s.add(i, {double(i % 7)});
    if (i == 5000) s.pin(i, {double(i % 7)});   // the same as the sample: a check after a cycle
    if (i == 70000) s.pin(i, {42.5});          // a value written after the cycle
  }
  s.pin(100000, {3.0});
  const auto rows = s.rows();
  auto exactly = [&](double t, double v) {
    size_t n = 0;
    for (const auto& r : rows) n += r.time_s == t && r.values[0] == v;
    return n;
  };
  EXPECT_EQ(exactly(5000, 5000 % 7), 1u);
  EXPECT_EQ(exactly(70000, 42.5), 1u);
  EXPECT_EQ(exactly(100000, 3.0), 1u);
  EXPECT_EQ(rows.back().time_s, 100000);
  for (size_t k = 1; k < rows.size(); ++k) ASSERT_LE(rows[k - 1].time_s, rows[k].time_s);
}

TEST(BoundedSeries, ClearStartsAfresh) {
  BoundedSeries s(1, 2);
  for (int i = 0; i < 50; ++i) s.add(i, {1.0});
  s.pin(3, {2.0});
  s.clear();
  EXPECT_TRUE(s.empty());
  s.add(0.5, {9.0});
  ASSERT_EQ(s.rows().size(), 1u);
  EXPECT_EQ(s.rows()[0].values[0], 9.0);
}

}  // namespace
}  // namespace qvsim
