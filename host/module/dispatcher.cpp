#include "dispatcher.h"

#include "qv32/qvoosoff_host.h"

namespace qvsim {

namespace {
// Program and block type codes: their kind-6 report is a function's own entry.
bool is_function_code(uint32_t code) {
  return code == 804000 || code == 807000 || code == 858000 || code == 885000 || code == 924000;
}
}  // namespace

Dispatcher::Dispatcher(const LoadedModule& module) : data_(static_cast<const uint8_t*>(module.entry()->instanceData)) {
  current_ = this;
  qvoos_set_direct_sink(on_enter, on_exit, on_error);
}

Dispatcher::~Dispatcher() {
  qvoos_set_sink(nullptr);
  if (current_ == this) current_ = nullptr;
}

bool Dispatcher::wants_reports(uint64_t cycle) {
  reporting_.clear();
  bool open = false;
  for (Listener* l : listeners_)
    if (l->wants_reports(cycle)) {
      open = true;
      if (l->follows_elements()) reporting_.push_back(l);
    }
  return open;
}

void QV_CDECL Dispatcher::on_enter(uint32_t code, void* pointer, uint32_t kind, EpdbEntry*) {
  Dispatcher& self = *current_;
  // A kind-6 report opens an element (a block call's kind-1 report is
  // followed by the block's own kind-6 entry). The fields are written in
  // place: building the element aside and copying it costs a stall.
  Element scratch;
  Element& e = kind == 6 && self.depth_ < kDepth ? self.stack_[self.depth_] : scratch;
  e.code = code;
  // The pointer's offset in the instance data, as occ_getDataAddressOffset
  // gives it (the difference, modulo 2^32).
  e.offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(self.data_));
  e.function = kind == 6 && is_function_code(code);
  e.depth = self.depth_;
  if (&e != &scratch) ++self.depth_;
  for (Listener* l : self.reporting_) l->on_enter(e, kind);
}

void QV_CDECL Dispatcher::on_exit(EpdbEntry*) {
  Dispatcher& self = *current_;
  if (self.depth_ == 0) return;  // the gate opened in the middle of an element
  const Element& top = self.stack_[--self.depth_];
  for (Listener* l : self.reporting_) l->on_exit(top);
}

void QV_CDECL Dispatcher::on_error(uint32_t error, uint32_t second) {
  Dispatcher& self = *current_;
  const Element* where = self.current();
  for (Listener* l : self.listeners_) l->on_error(error, second, where);
}

}  // namespace qvsim
