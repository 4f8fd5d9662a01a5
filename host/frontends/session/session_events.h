// What a session's requests see of the run, as listeners: the checks, echo
// lines and notes of the request under way (told as the run command prints
// them), the rows of the names being traced, and element coverage that can
// be switched on and off.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "events.h"
#include "loaded_module.h"

namespace qvsim::session {

// The checks, echoes and notes since the last take().
class RequestEvents : public Listener {
 public:
  void on_check(const CheckEvent& e) override;
  void on_echo(const Where& w, const std::string& text) override;
  void on_note(const Where& w, const std::string& text) override;

  struct Taken {
    bool checked = false, passed = true;
    std::string message;                 // the last check's own: "... met at t = ..."
    std::vector<std::string> failures;   // "session:4: expected ..., actual ... (t = ..., cycle ...)"
    std::vector<std::string> lines;      // echoes and notes, as printed
  };
  Taken take();

 private:
  Taken now_;
};

// One row per cycle of the names traced: [time_ns, cycle, value...].
class TraceRows : public Listener {
 public:
  explicit TraceRows(const LoadedModule& module) : module_(module) {}
  // The names to trace from the next cycle on (none: tracing stops).
  void trace(std::vector<const Variable*> signals) { signals_ = std::move(signals); }
  const std::vector<const Variable*>& signals() const { return signals_; }
  void on_cycle_end(const Where& w) override;
  // The rows since the last take, and how many were not kept (past the bound).
  nlohmann::json take();
  static constexpr size_t kMaxRows = 1'000'000;

 private:
  const LoadedModule& module_;
  std::vector<const Variable*> signals_;
  nlohmann::json rows_ = nlohmann::json::array();
  uint64_t lost_ = 0;
};

// A listener that hears the run only while switched on (coverage on/off):
// while off it asks for no reports, so the debug gate stays closed.
class Switched : public Listener {
 public:
  explicit Switched(Listener& inner) : inner_(inner) {}
  bool on = false;
  bool wants_reports(uint64_t cycle) const override { return on && inner_.wants_reports(cycle); }
  bool follows_elements() const override { return inner_.follows_elements(); }
  void on_enter(const Element& e, uint32_t kind) override { if (on) inner_.on_enter(e, kind); }
  void on_exit(const Element& e) override { if (on) inner_.on_exit(e); }
  void on_error(uint32_t error, uint32_t second, const Element* where) override {
    if (on) inner_.on_error(error, second, where);
  }

 private:
  Listener& inner_;
};

}  // namespace qvsim::session
