#include "dispatcher.h"

#include "qv32/qvoosoff_host.h"

namespace qvsim {

namespace {
// Program and block type codes: their kind-6 report is a function's own
// entry. Each sits in its own slot of a table of 64 by bits 3 to 8 of the
// code; every other slot holds a value whose own slot is another one.
constexpr uint32_t kFunctionCodes[] = {804000, 807000, 858000, 885000, 924000};
constexpr uint32_t slot(uint32_t code) { return (code >> 3) & 63; }
struct FunctionSlots {
  uint32_t code[64];
  constexpr FunctionSlots() : code() {
    for (uint32_t& c : code) c = UINT32_MAX;  // its slot is 63
    code[63] = 0;                             // its slot is 0
    for (uint32_t f : kFunctionCodes) code[slot(f)] = f;
  }
};
constexpr FunctionSlots kSlots;
// Sound when every type code is found in its slot and every other value
// in the table lies outside its own slot, so no code can match it.
constexpr bool sound(const FunctionSlots& t) {
  for (uint32_t f : kFunctionCodes)
    if (t.code[slot(f)] != f) return false;
  for (uint32_t s = 0; s < 64; ++s) {
    bool function = false;
    for (uint32_t f : kFunctionCodes) function = function || t.code[s] == f;
    if (!function && slot(t.code[s]) == s) return false;
  }
  return true;
}
static_assert(sound(kSlots), "each type code needs a slot of its own");

bool is_function_code(uint32_t code) { return kSlots.code[slot(code)] == code; }

// Hands a report to each listener in to. Most reports have one listener or
// none: for those no loop, and no registers saved for one.
__attribute__((noinline)) void tell_all_enter(const std::vector<Listener*>& to, const Element& e, uint32_t kind) {
  for (Listener* l : to) l->on_enter(e, kind);
}
__attribute__((noinline)) void tell_all_exit(const std::vector<Listener*>& to, const Element& e) {
  for (Listener* l : to) l->on_exit(e);
}
inline __attribute__((always_inline)) void tell_enter(const std::vector<Listener*>& to, const Element& e, uint32_t kind) {
  if (to.size() == 1) to.front()->on_enter(e, kind);
  else if (!to.empty()) tell_all_enter(to, e, kind);
}
inline __attribute__((always_inline)) void tell_exit(const std::vector<Listener*>& to, const Element& e) {
  if (to.size() == 1) to.front()->on_exit(e);
  else if (!to.empty()) tell_all_exit(to, e);
}
}  // namespace

Dispatcher::Dispatcher(const LoadedModule& module) : data_(static_cast<const uint8_t*>(module.entry()->instanceData)) {
  current_ = this;
  qvoos_set_direct_sink(on_enter, on_exit, on_error);
  qvoos_bind_record(module.entry());
}

// A newer dispatcher keeps its own sink and record.
Dispatcher::~Dispatcher() {
  if (current_ != this) return;
  qvoos_bind_record(nullptr);
  qvoos_set_sink(nullptr);
  current_ = nullptr;
}

bool Dispatcher::wants_reports(uint64_t cycle) {
  reached_.clear();
  entered_.clear();
  executed_.clear();
  exited_.clear();
  bool open = false;
  for (Listener* l : listeners_)
    if (l->wants_reports(cycle)) {
      open = true;
      if (!l->follows_elements()) continue;
      const uint32_t kinds = l->reports();
      if (kinds & Listener::kReached) reached_.push_back(l);
      if (kinds & Listener::kEntered) entered_.push_back(l);
      if (kinds & Listener::kExecuted) executed_.push_back(l);
      if (kinds & Listener::kExited) exited_.push_back(l);
    }
  follow(!reached_.empty() || !entered_.empty() || !executed_.empty(), !exited_.empty());
  return open;
}

void Dispatcher::follow(bool enters, bool exits) {
  QvoosDirectEnter* const enter = !enters ? track_enter : reached_.empty() ? on_enter_opening : on_enter;
  QvoosDirectExit* const exit = exits ? on_exit : track_exit;
  if (enter == enter_sink_ && exit == exit_sink_) return;
  if (enters && !enters_followed_) complete(0);
  enters_followed_ = enters;
  enter_sink_ = enter;
  exit_sink_ = exit;
  qvoos_set_direct_sink(enter, exit, on_error);
}

Element Dispatcher::make(uint32_t code, const void* pointer, uint32_t kind) const {
  return Element{code, offset_of(pointer), kind == 6 && is_function_code(code), depth_};
}

// The tracking sink writes an element's code, offset and depth only;
// whether it is a function's entry is filled in when someone looks.
void Dispatcher::complete(uint32_t from) {
  for (uint32_t d = from; d < depth_; ++d) stack_[d].function = is_function_code(stack_[d].code);
}

const Element* Dispatcher::current() {
  if (depth_ == 0) return nullptr;
  if (!enters_followed_) complete(depth_ - 1);
  return &stack_[depth_ - 1];
}

// A kind-6 report opens an element (a block call's kind-1 report is
// followed by the block's own kind-6 entry); a kind-1 report is shown to
// those that look at it as an element that does not open.
void QV_CDECL Dispatcher::on_enter(uint32_t code, void* pointer, uint32_t kind, EpdbEntry*) { enter(code, pointer, kind); }

void QV_CDECL Dispatcher::on_enter_opening(uint32_t code, void* pointer, uint32_t kind, EpdbEntry*) {
  if (kind == 6) enter(code, pointer, kind);
}

void Dispatcher::enter(uint32_t code, const void* pointer, uint32_t kind) {
  Dispatcher& self = *current_;
  const uint32_t d = self.depth_;
  if (kind == 6 && d < kDepth) {
    // Written in place: building the element aside and copying it costs a
    // stall.
    Element& e = self.stack_[d];
    e.code = code;
    e.offset = self.offset_of(pointer);
    e.function = is_function_code(code);
    e.depth = d;
    self.depth_ = d + 1;
    tell_enter(e.function ? self.entered_ : self.executed_, e, kind);
    return;
  }
  const bool function = kind == 6 && is_function_code(code);
  const std::vector<Listener*>& to = kind != 6 ? self.reached_ : function ? self.entered_ : self.executed_;
  if (to.empty()) return;
  const Element e = self.make(code, pointer, kind);
  tell_enter(to, e, kind);
}

void QV_CDECL Dispatcher::on_exit(EpdbEntry*) {
  Dispatcher& self = *current_;
  const uint32_t d = self.depth_;
  if (d == 0) return;  // the gate opened in the middle of an element
  self.depth_ = d - 1;
  Element& top = self.stack_[d - 1];
  top.function = is_function_code(top.code);  // the tracking sink leaves it out
  tell_exit(self.exited_, top);
}

// A kind-1 report returns before anything else: finding the dispatcher
// costs more than the test.
void QV_CDECL Dispatcher::track_enter(uint32_t code, void* pointer, uint32_t kind, EpdbEntry*) {
  if (kind == 6) track_open(code, pointer);
}

void Dispatcher::track_open(uint32_t code, const void* pointer) {
  Dispatcher& self = *current_;
  const uint32_t d = self.depth_;
  if (d >= kDepth) return;
  Element& e = self.stack_[d];
  e.code = code;
  e.offset = self.offset_of(pointer);
  e.depth = d;
  self.depth_ = d + 1;
}

void QV_CDECL Dispatcher::track_exit(EpdbEntry*) {
  Dispatcher& self = *current_;
  if (self.depth_ != 0) --self.depth_;
}

void QV_CDECL Dispatcher::on_error(uint32_t error, uint32_t second) {
  Dispatcher& self = *current_;
  const Element* where = self.current();
  for (Listener* l : self.listeners_) l->on_error(error, second, where);
}

}  // namespace qvsim
