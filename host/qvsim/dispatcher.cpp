#include "dispatcher.h"

#include "qv32/qvoosoff_host.h"

namespace qvsim {

namespace {
// Program and block type codes: their kind-6 report is a function's own entry.
bool is_function_code(uint32_t code) {
  return code == 804000 || code == 807000 || code == 858000 || code == 885000 || code == 924000;
}
}  // namespace

Dispatcher::Dispatcher(const LoadedModule& module) : module_(module) {
  const QvoosSink sink{this, on_enter, on_exit, on_error};
  qvoos_set_sink(&sink);
}

Dispatcher::~Dispatcher() { qvoos_set_sink(nullptr); }

bool Dispatcher::wants_reports(uint64_t cycle) const {
  for (const Listener* l : listeners_)
    if (l->wants_reports(cycle)) return true;
  return false;
}

void QV_CDECL Dispatcher::on_enter(void* ctx, uint32_t code, void* pointer, uint32_t kind, EpdbEntry*) {
  auto& self = *static_cast<Dispatcher*>(ctx);
  Element e{code, self.module_.offset_of(pointer), false, static_cast<uint32_t>(self.stack_.size())};
  // A block call's kind-1 report is followed by the block's own kind-6 entry.
  if (kind == 6) {
    e.function = is_function_code(code);
    self.stack_.push_back(e);
  }
  for (Listener* l : self.listeners_) l->on_enter(e, kind);
}

void QV_CDECL Dispatcher::on_exit(void* ctx, EpdbEntry*) {
  auto& self = *static_cast<Dispatcher*>(ctx);
  if (self.stack_.empty()) return;  // the gate opened in the middle of an element
  const Element top = self.stack_.back();
  self.stack_.pop_back();
  for (Listener* l : self.listeners_) l->on_exit(top);
}

void QV_CDECL Dispatcher::on_error(void* ctx, uint32_t error, uint32_t second) {
  auto& self = *static_cast<Dispatcher*>(ctx);
  const Element* where = self.current();
  for (Listener* l : self.listeners_) l->on_error(error, second, where);
}

}  // namespace qvsim
