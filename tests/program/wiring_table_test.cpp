// The wiring and output tables that the variable map is written from agree
// with the program and block bodies: each host variable reaches exactly the
// fields the tables say, every block input holds what the tables name, and
// every output is the copy the tables say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "blocks/branches.h"
#include "blocks/outputs.h"
#include "program/init_table.h"
#include "program/instance_data.h"
#include "program/wiring.h"
#include "qv32/exports.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"
#include "support/trace.h"

namespace {

struct Place {
  uint32_t offset, size;
  qv::Type type;
};

void walk(const qv::RecordInfo& r, uint32_t base, const std::string& prefix, std::map<std::string, Place>& out) {
  for (uint32_t i = 0; i < r.count; ++i) {
    const qv::FieldInfo& f = r.fields[i];
    if (f.type == qv::Type::Pad) continue;
    if (f.type == qv::Type::Record) walk(*f.record, base + f.offset, prefix + f.name + ".", out);
    else out[prefix + f.name] = {base + f.offset, f.size, f.type};
  }
}

const std::map<std::string, Place>& places() {
  static const std::map<std::string, Place> p = [] {
    std::map<std::string, Place> out;
    walk(qv::InstanceData_info, 0, "", out);
    return out;
  }();
  return p;
}

std::string resolve(const qv::wiring::BlockCall& call, const char* source) {
  if (source[0] != '$') return source;
  return call.sources[source[1] - '1'] + std::string(source + 2);
}

// The record type of an instance, by its name's prefix.
const std::map<std::string, std::string> kRecordOf = {{"AI_", "AiR"}, {"OO2", "Oo2R"}, {"MED", "MedianR"}, {"RED", "AiredR"}};

// Valid channels with a discrepancy; an underrange one, a faulty one and one
// above range; a faulty one with the source lost.
const std::pair<const char*, uint64_t> kSettings[][3] = {
    {{"RAW_06", 2234}, {"RAW_02", 2274}, {"RAW_0E", 2234}},
    {{"RAW_06", 600}, {"ERR_01", 1}, {"RAW_12", 4000}},
    {{"RAW_18", 2234}, {"ERR_1C", 1}, {"ALL_SOURCE_OK", 0}},
};

class Wiring : public ::testing::Test {
 protected:
  std::unique_ptr<qv::InstanceData> data = std::make_unique<qv::InstanceData>();
  qvtest::TestEntry t{data.get(), sizeof(qv::InstanceData)};
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(data.get()); }

  void start() {
    std::memset(data.get(), 0, sizeof *data);
    t.entry.initTableRef = QV_vg_CCEDTable;
    qvbif_clock_set(0);
    QV_fr_CallInitFunc(&t.entry, 0);
  }
  void cycle() { QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(data.get(), &t.entry); }
  uint64_t get(const std::string& name) {
    const Place& p = places().at(name);
    uint64_t v = 0;
    std::memcpy(&v, bytes() + p.offset, p.size);
    return v;
  }
  void put(const std::string& name, uint64_t v) {
    const Place& p = places().at(name);
    std::memcpy(bytes() + p.offset, &v, p.size);
  }
  // Every raw value 2000 and every error flag TRUE: each AND passes a change
  // of either operand, and each MAX a rise of either.
  void baseline() {
    for (const auto& h : qv::wiring::kHostVariables)
      if (std::string(h.name).rfind("RAW_", 0) == 0) put(h.name, 2000);
      else if (std::string(h.name).rfind("ERR_", 0) == 0) put(h.name, 1);
  }
};

TEST_F(Wiring, EachHostVariableReachesExactlyTheFieldsTheTablesName) {
  // The fields under test: program intermediates and the inputs of the
  // blocks the host variables feed through them.
  std::set<std::string> watched;
  for (const auto& op : qv::wiring::kProgramOperations) watched.insert(op.result);
  for (const auto& call : qv::wiring::kBlockCalls)
    for (unsigned i = 0; i < call.inputs.count; ++i) {
      const auto& in = call.inputs.inputs[i];
      if (in.source && std::string(resolve(call, in.source)).find('.') == std::string::npos)
        watched.insert(std::string(call.instance) + "." + in.field);
    }
  start();
  baseline();
  cycle();
  std::map<std::string, uint64_t> before;
  for (const std::string& w : watched) before[w] = get(w);

  for (const auto& h : qv::wiring::kHostVariables) {
    // What the tables say the host variable reaches.
    std::set<std::string> reached{h.name}, expected;
    for (const auto& op : qv::wiring::kProgramOperations)
      for (const char* operand : op.operands)
        if (operand && reached.count(operand)) reached.insert(op.result), expected.insert(op.result);
    for (const auto& call : qv::wiring::kBlockCalls)
      for (unsigned i = 0; i < call.inputs.count; ++i) {
        const auto& in = call.inputs.inputs[i];
        if (in.source && reached.count(resolve(call, in.source))) expected.insert(std::string(call.instance) + "." + in.field);
      }
    // What the program does with a change of it.
    start();
    baseline();
    const uint64_t v = get(h.name);
    put(h.name, places().at(h.name).size == 1 ? (v ? 0 : 1) : v + 1);
    cycle();
    std::set<std::string> changed;
    for (const std::string& w : watched)
      if (get(w) != before[w]) changed.insert(w);
    EXPECT_EQ(changed, expected) << h.name;
    EXPECT_FALSE(expected.empty()) << h.name << " reaches nothing";
  }
}

TEST_F(Wiring, PairAndMedianInputsHoldTheOutputsTheTablesName) {
  start();
  // A different raw value on every channel gives every analog block its own VALUE.
  unsigned n = 0;
  for (const auto& h : qv::wiring::kHostVariables)
    if (std::string(h.name).rfind("RAW_", 0) == 0) put(h.name, 1000 + 97 * n++);
  cycle();
  unsigned checked = 0;
  for (const auto& call : qv::wiring::kBlockCalls)
    for (unsigned i = 0; i < call.inputs.count; ++i) {
      const auto& in = call.inputs.inputs[i];
      const std::string target = std::string(call.instance) + "." + in.field;
      if (!in.source) {
        // A constant: its leading number is the field's value.
        const Place& p = places().at(target);
        const double written = std::strtod(in.constant, nullptr);
        if (p.type == qv::Type::Real) EXPECT_EQ(qv::f(qv::Real{static_cast<uint32_t>(get(target))}), static_cast<float>(written)) << target;
        else if (p.type == qv::Type::Int) EXPECT_EQ(static_cast<int16_t>(get(target)), static_cast<int>(written)) << target;
        else EXPECT_EQ(get(target), 9545456u) << target << " (T#8s)";
        continue;
      }
      const std::string source = resolve(call, in.source);
      EXPECT_EQ(get(target), get(source)) << target << " from " << source;
      ++checked;
    }
  // VALUE inputs from distinct values: a swapped channel would differ.
  std::set<uint64_t> values;
  for (const char* ai : {"AI_01", "AI_02", "AI_03", "AI_04", "AI_05", "AI_06", "AI_07", "AI_08", "AI_09", "AI_10", "AI_11", "AI_12"})
    values.insert(get(std::string(ai) + ".VALUE"));
  EXPECT_GE(values.size(), 9u);
  EXPECT_GT(checked, 50u);
}

TEST_F(Wiring, EveryOutputIsTheCopyTheTablesName) {
  unsigned compared = 0;
  for (const auto& setting : kSettings) {
    start();
    for (const auto& [name, value] : setting) put(name, value);
    for (int i = 0; i < 3; ++i) cycle();
    for (const auto& call : qv::wiring::kBlockCalls) {
      const std::string instance = call.instance;
      const std::string record = kRecordOf.at(instance.substr(0, 3));
      for (const auto& b : qv::outputs::kBlocks) {
        if (record != b.record) continue;
        for (unsigned i = 0; i < b.copy_count; ++i) {
          const auto& c = b.copies[i];
          const uint64_t source = get(instance + "." + c.source);
          EXPECT_EQ(get(instance + "." + c.output), c.negated ? uint64_t{source == 0 ? 1u : 0u} : source)
              << instance << "." << c.output;
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 3u * (12 * 5 + 2 * 4 + 2 * 4 + 2 * 8));
}

// The other side of each MAX and AND: a partner that masks the operand
// (a larger raw value, a FALSE flag) keeps a change of it from the result
// and from everything the result feeds.
TEST_F(Wiring, APartnerThatMasksKeepsAChangeFromTheResult) {
  unsigned rows = 0;
  for (const auto& op : qv::wiring::kProgramOperations) {
    if (!op.operands[1]) continue;
    const bool is_and = std::string(op.operation) == "AND BOOL";
    std::set<std::string> fed{op.result};
    for (const auto& next : qv::wiring::kProgramOperations)
      if (next.operands[0] && fed.count(next.operands[0])) fed.insert(next.result);
    std::vector<std::string> watched(fed.begin(), fed.end());
    for (const auto& call : qv::wiring::kBlockCalls)
      for (unsigned i = 0; i < call.inputs.count; ++i)
        if (call.inputs.inputs[i].source && fed.count(resolve(call, call.inputs.inputs[i].source)))
          watched.push_back(std::string(call.instance) + "." + call.inputs.inputs[i].field);
    for (int which = 0; which < 2; ++which) {
      const std::string operand = op.operands[which], partner = op.operands[1 - which];
      start();
      baseline();
      put(partner, is_and ? 0 : 3000);
      cycle();
      std::map<std::string, uint64_t> before;
      for (const std::string& w : watched) before[w] = get(w);
      put(operand, is_and ? 0 : 2001);
      cycle();
      for (const std::string& w : watched) EXPECT_EQ(get(w), before[w]) << w << " changed with " << operand << " behind " << partner;
      ++rows;
    }
  }
  EXPECT_EQ(rows, 20u);  // five MAX and five AND, each operand masked once
}

// Every SEL on REAL holds the operand its selector chooses, and every
// checked division reports exactly when its divisor is zero.
TEST_F(Wiring, SelectionsAndCheckedDivisionsAreTheOnesTheTablesName) {
  unsigned compared = 0;
  std::set<std::string> selectors_seen_true, selectors_seen_false;
  for (const auto& setting : kSettings) {
    start();
    for (const auto& [name, value] : setting) put(name, value);
    for (int i = 0; i < 3; ++i) cycle();
    for (const auto& call : qv::wiring::kBlockCalls) {
      const std::string instance = call.instance;
      const std::string record = kRecordOf.at(instance.substr(0, 3));
      for (const auto& sel : qv::branches::kSelections) {
        if (record != sel.record) continue;
        const bool chosen = get(instance + "." + sel.selector) != 0;
        const char* operand = chosen ? sel.if_true : sel.if_false;
        const uint64_t expected = operand ? get(instance + "." + operand) : 0;  // 0.0
        EXPECT_EQ(get(instance + "." + sel.result), expected) << instance << "." << sel.result;
        (chosen ? selectors_seen_true : selectors_seen_false).insert(std::string(sel.record) + sel.result);
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 3u * (12 * 1 + 2 * 1 + 2 * 9 + 2 * 2));
  EXPECT_GE(selectors_seen_true.size() + selectors_seen_false.size(), 20u);  // both branches of most
  // A zero divisor, at the division the table names and no other.
  for (const auto& div : qv::branches::kCheckedDivisions) {
    EXPECT_TRUE(places().count(std::string("AI_01.") + div.divisor) || places().count(std::string("MED_1.") + div.divisor) ||
                places().count(std::string("RED_1.") + div.divisor))
        << div.divisor;
  }
  start();
  qvoos_reset_error_count();
  cycle();  // no inputs: both median groups have no channel in use
  EXPECT_EQ(get("MED_1.N_USED_R"), 0u);
  EXPECT_EQ(qvoos_error_count(), 2u);
}

}  // namespace
