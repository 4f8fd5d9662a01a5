/*
 * Captures the event stream of a run and turns it into something a test can check. A Recording
 * installs its recorder as the sink while it lives, and events() hands out a copy of what was
 * stored. The two free functions walk such a copy, each keeping a nesting depth that a kind-6
 * Enter raises and an Exit lowers.
 */
#include "support/trace.h"

#include <cstdio>

namespace qvtest {

// The recorder is given buffer_'s storage, so buffer_ must not be resized afterwards.
Recording::Recording(uint32_t capacity) : buffer_(capacity) {
  qvoos_recorder_init(&recorder_, buffer_.data(), capacity);
  const QvoosSink sink = qvoos_recorder_sink(&recorder_);
  qvoos_set_sink(&sink);
}

Recording::~Recording() { qvoos_set_sink(nullptr); }

std::vector<QvoosEvent> Recording::events() const {
  return {buffer_.begin(), buffer_.begin() + recorder_.count};
}

uint32_t Recording::errors() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < recorder_.count; ++i) n += buffer_[i].type == QVOOS_EVENT_ERROR;
  return n;
}

TraceSummary summarize(const std::vector<QvoosEvent>& events) {
  TraceSummary s;
  uint32_t depth = 0;
  auto fault = [&](size_t i, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "event %zu: %s", i, what);
    s.faults.emplace_back(text);
  };
  for (size_t i = 0; i < events.size(); ++i) {
    const QvoosEvent& ev = events[i];
    if (ev.type == QVOOS_EVENT_ERROR) {
      ++s.errors;
    } else if (ev.type == QVOOS_EVENT_EXIT) {
      ++s.exits;
      // depth is unsigned, so lowering it at 0 would wrap and spoil max_depth.
      if (depth == 0) fault(i, "Exit without its Enter");
      else --depth;
    } else if (ev.kind == 6) {
      ++s.enter_execute;
      if (++depth > s.max_depth) s.max_depth = depth;
    } else if (ev.kind == 1) {
      ++s.enter_reach;
      // Error reports may fall between the two Enters of a pair and are skipped.
      size_t j = i + 1;
      while (j < events.size() && events[j].type == QVOOS_EVENT_ERROR) ++j;
      if (j == events.size() || events[j].type != QVOOS_EVENT_ENTER || events[j].kind != 6 ||
          events[j].code != ev.code || events[j].pointer != ev.pointer)
        fault(i, "kind-1 Enter not followed by its kind-6 Enter");
    } else {
      fault(i, "Enter of an unknown kind");
    }
  }
  if (depth != 0) fault(events.size(), "brackets left open");
  return s;
}

std::vector<Element> elements_of(const std::vector<QvoosEvent>& events, const void* base, size_t first) {
  std::vector<Element> out;
  const auto origin = reinterpret_cast<uintptr_t>(base);
  int depth = 0;
  for (size_t i = first; i < events.size(); ++i) {
    const QvoosEvent& ev = events[i];
    if (ev.type == QVOOS_EVENT_ENTER && ev.kind == 6) {
      // depth is tested before it is raised: 0 at the function's own Enter, 1 at its direct steps.
      if (depth == 1)
        out.push_back({ev.code, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ev.pointer) - origin)});
      ++depth;
    } else if (ev.type == QVOOS_EVENT_EXIT) {
      if (--depth == 0) break;
    }
  }
  return out;
}

}  // namespace qvtest
