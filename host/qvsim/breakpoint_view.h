// The debugger's view of breakpoint reports: every element with its code's
// name, kind and result field, the field's value after the element, error
// reports in their place, and a halt at a chosen element.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include "loaded_module.h"
#include "qv32/qvoosoff_host.h"
#include "variable_map.h"

namespace qvsim {

class BreakpointView {
 public:
  BreakpointView(const LoadedModule& module, const VariableMap& map, std::FILE* out);
  void install();
  static void uninstall();
  void set_printing(bool on) { printing_ = on; }
  void set_break(std::optional<uint32_t> offset, std::optional<uint32_t> code) {
    break_offset_ = offset;
    break_code_ = code;
  }
  bool hit() const { return hit_; }

 private:
  static void QV_CDECL on_enter(void* ctx, uint32_t code, void* pointer, uint32_t kind, EpdbEntry*);
  static void QV_CDECL on_exit(void* ctx, EpdbEntry*);
  static void QV_CDECL on_error(void* ctx, uint32_t error, uint32_t second);
  void show_record(uint32_t offset);
  std::string describe(uint32_t offset) const;

  struct Open {
    uint32_t code;
    uint32_t offset;
    bool function;
  };
  const LoadedModule& module_;
  const VariableMap& map_;
  std::FILE* out_;
  std::vector<Open> stack_;
  bool printing_ = false;
  bool hit_ = false;
  std::optional<uint32_t> break_offset_, break_code_;
};

}  // namespace qvsim
