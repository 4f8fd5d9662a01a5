// The one sink of the run: installed in the service library for the whole
// run (with the module's record bound to it), it keeps the stack of open
// elements and hands every report and every scenario event to each
// subscribed listener, in subscription order.
#pragma once

#include <vector>

#include "events.h"
#include "loaded_module.h"
#include "qv32/abi.h"
#include "qv32/qvoosoff_host.h"

namespace qvsim {

class Dispatcher {
 public:
  explicit Dispatcher(const LoadedModule& module);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void subscribe(Listener* l) { listeners_.push_back(l); }
  // Whether any listener needs the reports of the coming cycle; those that
  // do are the ones the cycle's breakpoint reports go to, each report to
  // those that look at its kind.
  bool wants_reports(uint64_t cycle);
  // The innermost open element, null outside the breakpoint stream.
  const Element* current();
  void clear_stack() { depth_ = 0; }

  template <class F>
  void each(F&& f) const {
    for (Listener* l : listeners_) f(*l);
  }

 private:
  // The service library's direct sinks: the reports' own argument lists, so
  // the dispatcher in force is a static. on_enter and on_exit hand each
  // report to the listeners that asked for its kind; while none follows
  // Enter (or Exit) reports, track_enter (track_exit) only keeps the stack
  // of open elements, for the errors and the Exits.
  static void QV_CDECL on_enter(uint32_t code, void* pointer, uint32_t kind, EpdbEntry*);
  static void QV_CDECL on_exit(EpdbEntry*);
  static void QV_CDECL track_enter(uint32_t code, void* pointer, uint32_t kind, EpdbEntry*);
  static void QV_CDECL track_exit(EpdbEntry*);
  // The same for a cycle whose kind-1 reports no listener looks at: those
  // return before the dispatcher is even found.
  static void QV_CDECL on_enter_opening(uint32_t code, void* pointer, uint32_t kind, EpdbEntry*);
  __attribute__((noinline)) QV_HIDDEN static void enter(uint32_t code, const void* pointer, uint32_t kind);
  __attribute__((noinline)) QV_HIDDEN static void track_open(uint32_t code, const void* pointer);
  static void QV_CDECL on_error(uint32_t error, uint32_t second);
  static inline Dispatcher* current_ = nullptr;
  // Installs the pair of sinks for what the listeners follow.
  void follow(bool enters, bool exits);
  Element make(uint32_t code, const void* pointer, uint32_t kind) const;
  // The pointer's offset in the instance data, as occ_getDataAddressOffset
  // gives it (the difference, modulo 2^32).
  uint32_t offset_of(const void* pointer) const {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(data_));
  }
  void complete(uint32_t from);

  const uint8_t* data_;  // the instance data, for the offset of a report's pointer
  std::vector<Listener*> listeners_;
  // Those that asked for this cycle's reports, by the kind they look at.
  std::vector<Listener*> reached_, entered_, executed_, exited_;
  // The sinks installed, and whether the Enter one follows the reports.
  QvoosDirectEnter* enter_sink_ = on_enter;
  QvoosDirectExit* exit_sink_ = on_exit;
  bool enters_followed_ = true;
  // Open elements: at most three deep in a cycle (program, block, element);
  // room for more when a host opens the gate halfway through one.
  static constexpr uint32_t kDepth = 16;
  Element stack_[kDepth];
  uint32_t depth_ = 0;
};

}  // namespace qvsim
