// The one sink of the run: installed in the service library for the whole
// run, it keeps the stack of open elements and hands every report and every
// scenario event to each subscribed listener, in subscription order.
#pragma once

#include <vector>

#include "events.h"
#include "loaded_module.h"
#include "qv32/abi.h"

namespace qvsim {

class Dispatcher {
 public:
  explicit Dispatcher(const LoadedModule& module);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void subscribe(Listener* l) { listeners_.push_back(l); }
  // Whether any listener needs the reports of the coming cycle; those that
  // do are the ones the cycle's breakpoint reports go to.
  bool wants_reports(uint64_t cycle);
  // The innermost open element, null outside the breakpoint stream.
  const Element* current() const { return depth_ == 0 ? nullptr : &stack_[depth_ - 1]; }
  void clear_stack() { depth_ = 0; }

  template <class F>
  void each(F&& f) const {
    for (Listener* l : listeners_) f(*l);
  }

 private:
  // The service library's direct sink: the reports' own argument lists, so
  // the dispatcher in force is a static.
  static void QV_CDECL on_enter(uint32_t code, void* pointer, uint32_t kind, EpdbEntry*);
  static void QV_CDECL on_exit(EpdbEntry*);
  static void QV_CDECL on_error(uint32_t error, uint32_t second);
  static inline Dispatcher* current_ = nullptr;

  const uint8_t* data_;  // the instance data, for the offset of a report's pointer
  std::vector<Listener*> listeners_;
  std::vector<Listener*> reporting_;  // those that asked for this cycle's reports
  // Open elements: at most three deep in a cycle (program, block, element);
  // room for more when a host opens the gate halfway through one.
  static constexpr uint32_t kDepth = 16;
  Element stack_[kDepth];
  uint32_t depth_ = 0;
};

}  // namespace qvsim
