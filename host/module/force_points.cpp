/*
 * Works out from the variable map how a variable's value can be imposed: by setting it, by forcing
 * it at some point of the cycle, or not at all. The variable's role decides, helped by the block
 * that owns it and the element found at its offset. why_not_settable asks force_point before it
 * suggests forcing, so its advice follows the forcing rules.
 */
#include "force_points.h"

namespace qvsim {

namespace {

std::string hosts_of(const VariableMap& map, const Variable& v) {
  const BlockInstance* b = map.block_of(v);
  std::string list;
  if (b) {
    for (const std::string& h : b->hosts) list += (list.empty() ? "" : ", ") + h;
  } else {
    // A program variable: the host names at the start of what feeds it.
    const std::string& feeds = v.feeds;
    // Feeds of "A, B -> C" give the list "A, B"; without an arrow find returns npos, and substr
    // then keeps the whole text.
    const size_t arrow = feeds.find(" -> ");
    list = feeds.substr(0, arrow);
  }
  return list;
}

}  // namespace

std::optional<ForcePoint> force_point(const VariableMap& map, const Variable& v, std::string& why_not) {
  const BlockInstance* block = map.block_of(v);
  switch (v.role) {
    case Role::Host: return ForcePoint{ForcePoint::BeforeCycle, 0};
    case Role::Parameter:
    case Role::Input:
      if (block) return ForcePoint{ForcePoint::BlockEntry, block->offset};
      break;
    case Role::Internal:
      if (const ElementInfo* e = map.element_at(v.offset)) return ForcePoint{ForcePoint::ElementExit, e->offset};
      break;
    // The name splits at its last dot: "B.T1.PT" gives local "PT" and timer "B.T1". For Q the
    // element is looked up at the offset of the timer's IN, not at Q's own.
    case Role::Timer: {
      const std::string local = v.name.substr(v.name.rfind('.') + 1);
      const std::string timer = v.name.substr(0, v.name.rfind('.'));
      if (local == "Q") {
        if (const Variable* in = map.find(timer + ".IN"))
          if (const ElementInfo* e = map.element_at(in->offset)) return ForcePoint{ForcePoint::ElementExit, e->offset};
      }
      why_not = v.name + " is written by " + (block ? block->name : std::string("the block")) +
                " right before its timer runs, with no report in between; force the element result it is "
                "written from, or " + timer + ".Q";
      return std::nullopt;
    }
    case Role::Result:
      if (const OutputCopy* c = map.copy_of(v)) {
        why_not = v.name + " is an output copy of " + block->name + "." + c->source + (c->negated ? " (negated)" : "") +
                  ", made right after that element without a report; force " + block->name + "." + c->source +
                  " instead, and the copy follows";
        return std::nullopt;
      }
      break;
  }
  // Reached by the cases that break: an input or parameter outside any block, an internal with no
  // element at its offset, a result that is no output copy.
  why_not = v.name + " has no point in the cycle where a forced value would take effect";
  return std::nullopt;
}

std::string why_not_settable(const VariableMap& map, const Variable& v) {
  if (v.role == Role::Host) return {};
  std::string what = v.name + " is " + role_text(v.role);
  if (!v.feeds.empty()) what += " (" + v.feeds + ")";
  what += ", so a set would be overwritten before any element reads it";
  const std::string hosts = v.role == Role::Parameter ? "" : hosts_of(map, v);
  if (!hosts.empty()) what += "; write its host variables instead (" + hosts + ")";
  std::string why;
  // Only whether a point exists matters here; the reason left in why is dropped.
  if (force_point(map, v, why)) what += hosts.empty() ? "; force it instead" : ", or force it";
  return what;
}

}  // namespace qvsim
