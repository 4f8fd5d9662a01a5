// The one sink of the run: installed in the service library for the whole
// run, it keeps the stack of open elements and hands every report and every
// scenario event to each subscribed listener, in subscription order.
#pragma once

#include <vector>

#include "events.h"
#include "loaded_module.h"

namespace qvsim {

class Dispatcher {
 public:
  explicit Dispatcher(const LoadedModule& module);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void subscribe(Listener* l) { listeners_.push_back(l); }
  // Whether any listener needs the reports of the coming cycle.
  bool wants_reports(uint64_t cycle) const;
  // The innermost open element, null outside the breakpoint stream.
  const Element* current() const { return stack_.empty() ? nullptr : &stack_.back(); }
  void clear_stack() { stack_.clear(); }

  template <class F>
  void each(F&& f) const {
    for (Listener* l : listeners_) f(*l);
  }

 private:
  static void on_enter(void* ctx, uint32_t code, void* pointer, uint32_t kind, EpdbEntry*);
  static void on_exit(void* ctx, EpdbEntry*);
  static void on_error(void* ctx, uint32_t error, uint32_t second);

  const LoadedModule& module_;
  std::vector<Listener*> listeners_;
  std::vector<Element> stack_;
};

}  // namespace qvsim
