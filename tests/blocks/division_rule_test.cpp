// The REAL division rule: a divisor of +0.0 or -0.0 reports error 140 and
// gives +0.0; NaN and every other divisor are divided, without a report.
// Checked at the helper and inside a block, where a debugger-style sink puts
// the divisor into the block's RAW_SPAN right after the element that
// computes it.
#include <bit>
#include <vector>

#include "blocks/ai_r.h"
#include "blocks/block_fixture.h"
#include "debug/elements.h"

namespace {

using qv::f;
using qv::real;

struct DivisorCase {
  const char* name;
  uint32_t divisor;       // bit pattern
  uint32_t one_over;      // 1.0 / divisor, worked out by hand
  uint32_t scaled;        // 148900.0 / divisor: the block's QUOTIENT for RAW 2234 on a 0 to 100 scale
  bool reported;
};

// 1/3 rounds to 0x3EAAAAAB; 148900/3 = 49633.33... rounds to 0x4741E155.
const DivisorCase kDivisors[] = {
    {"PlusZero", 0x00000000, 0x00000000, 0x00000000, true},
    {"MinusZero", 0x80000000, 0x00000000, 0x00000000, true},
    {"QuietNaN", 0x7FC00000, 0x7FC00000, 0x7FC00000, false},
    {"PlusInfinity", 0x7F800000, 0x00000000, 0x00000000, false},
    {"MinusInfinity", 0xFF800000, 0x80000000, 0x80000000, false},
    {"SmallestDenormal", 0x00000001, 0x7F800000, 0x7F800000, false},
    {"Ordinary", 0x40400000, 0x3EAAAAAB, 0x4741E155, false},
    {"NegativeOrdinary", 0xC0400000, 0xBEAAAAAB, 0xC741E155, false},
};

class DivisionRule : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(DivisionRule, AtTheHelper) {
  const DivisorCase& c = GetParam();
  qvoos_reset_error_count();
  const float q = qv::checked_div(1.0f, std::bit_cast<float>(c.divisor));
  EXPECT_EQ(std::bit_cast<uint32_t>(q), c.one_over);
  EXPECT_EQ(qvoos_error_count(), c.reported ? 1u : 0u);
}

struct SpanForcer {
  qv::AiR* r;
  uint32_t divisor;
  std::vector<void*> open;
  static void enter(void* self, uint32_t, void* p, uint32_t kind, EpdbEntry*) {
    if (kind == 6) static_cast<SpanForcer*>(self)->open.push_back(p);
  }
  static void exit(void* ctx, EpdbEntry*) {
    auto& self = *static_cast<SpanForcer*>(ctx);
    if (self.open.empty()) return;
    if (self.open.back() == &self.r->RAW_SPAN) self.r->RAW_SPAN = qv::Real{self.divisor};
    self.open.pop_back();
  }
};

TEST_P(DivisionRule, InsideABlock) {
  const DivisorCase& c = GetParam();
  qv::AiR r{};
  r.RAW = 2234, r.RAW_LOW = 745, r.RAW_HIGH = 3723, r.RAW_MIN = 670, r.RAW_MAX = 3909;
  r.VALUE_LOW = real(0.0f), r.VALUE_HIGH = real(100.0f), r.SUBST_VALUE = real(1111.0f), r.SOURCE_OK = qv::kTrue;
  qvtest::TestEntry t{&r, sizeof r};
  t.open();
  SpanForcer forcer{&r, c.divisor, {}};
  const QvoosSink sink{&forcer, SpanForcer::enter, SpanForcer::exit, nullptr};
  qvoos_set_sink(&sink);
  qvoos_reset_error_count();
  qv::Block<qv::AiR>::function(&r, &t.entry);
  qvoos_set_sink(nullptr);
  EXPECT_EQ(r.RAW_SPAN.bits, c.divisor) << "the divisor the division read";
  EXPECT_EQ(r.PRODUCT.bits, 0x48116900u);  // 148900.0
  EXPECT_EQ(r.QUOTIENT.bits, c.scaled);
  EXPECT_EQ(qvoos_error_count(), c.reported ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Divisors, DivisionRule, ::testing::ValuesIn(kDivisors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
