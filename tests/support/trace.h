// Test support: a recording sink on a fixed buffer, a debug gate of the
// test's own, REAL bit helpers and the trace checker shared by every block
// and program test.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "qv32/epdb.h"
#include "qv32/qvoosoff_host.h"

namespace qvtest {

inline uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// Installs a recording sink for its lifetime.
class Recording {
 public:
  explicit Recording(uint32_t capacity = 8192);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  std::vector<QvoosEvent> events() const;
  uint32_t dropped() const { return recorder_.dropped; }
  void clear() { qvoos_recorder_clear(&recorder_); }
  uint32_t errors() const;  // error reports recorded

 private:
  std::vector<QvoosEvent> buffer_;
  QvoosRecorder recorder_{};
};

// An entry-point record of the test's own over a caller's data area, with
// its debug-gate flag word.
struct TestEntry {
  EpdbEntry entry{};
  uint32_t flag = 0;
  TestEntry(void* data, uint32_t size) {
    entry.recordSize = sizeof(EpdbEntry);
    entry.instanceData = data;
    entry.instanceSize = size;
    entry.dbgFlagRef = &flag;
  }
  void open() { entry.dbgAll = 1; }
  void close() {
    entry.dbgAll = 0;
    flag = 0;
  }
};

struct TraceSummary {
  uint32_t enter_reach = 0;    // kind 1
  uint32_t enter_execute = 0;  // kind 6
  uint32_t exits = 0;
  uint32_t errors = 0;
  uint32_t max_depth = 0;
  std::vector<std::string> faults;  // broken invariants, empty when sound
};

// Counts the reports and checks the bracket invariants: kind-6 Enters and
// Exits nest like brackets and end balanced, and every kind-1 Enter is
// followed by a kind-6 Enter with the same code and pointer.
TraceSummary summarize(const std::vector<QvoosEvent>& events);

// One reported element: its code and the offset of its pointer from base.
struct Element {
  uint32_t code;
  uint32_t offset;
  bool operator==(const Element&) const = default;
};

// The kind-6 Enters of the function that starts at events[first] (its own
// entry excluded), stopping at that function's final Exit; nested functions'
// elements are skipped.
std::vector<Element> elements_of(const std::vector<QvoosEvent>& events, const void* base, size_t first = 0);

}  // namespace qvtest
