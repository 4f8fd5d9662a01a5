// The initial-value table QV_PI_AnalogtRED_w__Init.
//
// One row per declared initial value of a block type, applied at each of its
// instances, plus ALL_SOURCE_OK; everything between two values is one run of
// zeros (tag 0x02 below 256 bytes, 0x04 from 256). The table is computed by
// the compiler from these rows and the record layouts, so it cannot drift
// from them.
#include "program/init_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "program/instance_data.h"

namespace qv {
namespace {

struct Initial {
  uint32_t offset;  // inside the block record, or in the instance data
  uint32_t width;   // 1, 2 or 4 bytes
  uint32_t value;
};

constexpr uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

constexpr Initial kAiR[] = {
    {offsetof(AiR, RAW_LOW), 2, 745},  {offsetof(AiR, RAW_HIGH), 2, 3723},       {offsetof(AiR, RAW_MIN), 2, 670},
    {offsetof(AiR, RAW_MAX), 2, 3909}, {offsetof(AiR, VALUE_HIGH), 4, bits(1000.0f)},
    {offsetof(AiR, NO_SUBST), 1, 0},   {offsetof(AiR, SOURCE_OK), 1, 1},
};
constexpr Initial kOo2R[] = {
    {offsetof(Oo2R, VALID_1), 1, 1},
    {offsetof(Oo2R, VALID_2), 1, 1},
    {offsetof(Oo2R, DIFF_WARN), 4, bits(25.0f)},
    {offsetof(Oo2R, DIFF_MAX), 4, bits(50.0f)},
    {offsetof(Oo2R, DIFF_TIME), 4, 1193182},  // low half of T#1s; the high half 0 lies in a run
};
constexpr Initial kMedianR[] = {
    {offsetof(MedianR, VALID_1), 1, 1},
    {offsetof(MedianR, VALID_2), 1, 1},
    {offsetof(MedianR, VALID_3), 1, 1},
    {offsetof(MedianR, DIFF_WARN), 4, bits(25.0f)},
    {offsetof(MedianR, DIFF_MAX), 4, bits(50.0f)},
    {offsetof(MedianR, DIFF_TIME), 4, 1193182},
};
constexpr Initial kAiredR[] = {
    {offsetof(AiredR, RAW_LOW), 2, 745},  {offsetof(AiredR, RAW_HIGH), 2, 3723},
    {offsetof(AiredR, RAW_MIN), 2, 670},  {offsetof(AiredR, RAW_MAX), 2, 3909},
    {offsetof(AiredR, VALUE_HIGH), 4, bits(1000.0f)}, {offsetof(AiredR, SOURCE_OK), 1, 1},
};
constexpr Initial kProgram[] = {
    {offsetof(InstanceData, ALL_SOURCE_OK), 1, 1},
};

constexpr uint32_t kAiOffsets[] = {
    offsetof(InstanceData, AI_01), offsetof(InstanceData, AI_02), offsetof(InstanceData, AI_03),
    offsetof(InstanceData, AI_04), offsetof(InstanceData, AI_05), offsetof(InstanceData, AI_06),
    offsetof(InstanceData, AI_07), offsetof(InstanceData, AI_08), offsetof(InstanceData, AI_09),
    offsetof(InstanceData, AI_10), offsetof(InstanceData, AI_11), offsetof(InstanceData, AI_12)};
constexpr uint32_t kOo2Offsets[] = {offsetof(InstanceData, OO2_1), offsetof(InstanceData, OO2_2)};
constexpr uint32_t kMedianOffsets[] = {offsetof(InstanceData, MED_1), offsetof(InstanceData, MED_2)};
constexpr uint32_t kAiredOffsets[] = {offsetof(InstanceData, RED_1), offsetof(InstanceData, RED_2)};

constexpr size_t kValueCount = std::size(kAiR) * std::size(kAiOffsets) + std::size(kOo2R) * std::size(kOo2Offsets) +
                               std::size(kMedianR) * std::size(kMedianOffsets) +
                               std::size(kAiredR) * std::size(kAiredOffsets) + std::size(kProgram);

// Every value record at its absolute offset, in ascending order.
constexpr std::array<Initial, kValueCount> value_records() {
  std::array<Initial, kValueCount> out{};
  size_t n = 0;
  auto add = [&](const auto& rows, const auto& bases) {
    for (uint32_t base : bases)
      for (const Initial& row : rows) out[n++] = {base + row.offset, row.width, row.value};
  };
  add(kAiR, kAiOffsets);
  add(kOo2R, kOo2Offsets);
  add(kMedianR, kMedianOffsets);
  add(kAiredR, kAiredOffsets);
  add(kProgram, std::array<uint32_t, 1>{0});
  std::sort(out.begin(), out.end(), [](const Initial& a, const Initial& b) { return a.offset < b.offset; });
  return out;
}

constexpr uint8_t kTagByte = 0x00, kTagWord = 0x20, kTagDword = 0x40, kTagRun = 0x02, kTagLongRun = 0x04;

// Writes the table into out (when given) and returns its length.
constexpr uint32_t emit(uint8_t* out) {
  uint32_t pos = 4;
  auto put = [&](uint32_t byte) {
    if (out) out[pos] = static_cast<uint8_t>(byte);
    ++pos;
  };
  auto run = [&](uint32_t length) {
    if (length == 0) return;
    if (length < 256) {
      put(kTagRun), put(length), put(0x00);
    } else {
      put(kTagLongRun), put(length & 0xFF), put(length >> 8), put(0x00);
    }
  };
  uint32_t at = 0;
  for (const Initial& v : value_records()) {
    run(v.offset - at);
    put(v.width == 1 ? kTagByte : v.width == 2 ? kTagWord : kTagDword);
    for (uint32_t i = 0; i < v.width; ++i) put(v.value >> (8 * i));
    at = v.offset + v.width;
  }
  run(sizeof(InstanceData) - at);
  if (out)
    for (uint32_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(pos >> (8 * i));
  return pos;
}

static_assert(emit(nullptr) == kInitTableSize, "the initial-value table must be 510 bytes long");

constexpr InitTable build() {
  InitTable t{};
  emit(t.bytes);
  return t;
}

}  // namespace
}  // namespace qv

extern "C" {
alignas(4) constinit const qv::InitTable QV_PI_AnalogtRED_w__Init = qv::build();
constinit const void* const QV_vg_CCEDTable[1] = {&QV_PI_AnalogtRED_w__Init};
}
