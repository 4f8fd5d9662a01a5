// What the debug adapter shows while the run stands still: the stack, the
// scopes and their variables (a block's record in groups, its timers'
// elapsed times), values changed once, and expressions evaluated.
#include <filesystem>

#include "break_at.h"
#include "dap_paths.h"
#include "dap_session.h"
#include "qv32/qvbifoff_host.h"
#include "text.h"
#include "values.h"

namespace qvsim {

namespace {

using json = nlohmann::json;

constexpr uint32_t kTimerCode = 861000;  // the on-delay timer's element code
constexpr uint32_t kTimeSize = 8;        // a TIME's bytes
// Variable references: the scopes, a block's groups, a group's variables.
constexpr int kHost = 1, kProgram = 3, kAll = 4;
constexpr int kBlocks = 100;    // + block: its groups
constexpr int kGroups = 1000;   // + 4 * block + group
const char* const kGroupNames[] = {"inputs", "outputs", "internal", "timers"};

int group_of(Role r) {
  switch (r) {
    case Role::Input:
    case Role::Parameter: return 0;
    case Role::Result: return 1;
    case Role::Timer: return 3;
    default: return 2;
  }
}

// A value as the variables show it; with hex, its bits as well.
std::string shown(const Value& value, uint32_t size, bool hex) {
  std::string text = format_value(value);
  if (hex) {
    char bits[24];
    std::snprintf(bits, sizeof bits, "0x%0*llX", static_cast<int>(2 * size), static_cast<unsigned long long>(value.raw));
    text += std::string(" (") + bits + ")";
  }
  return text;
}

}  // namespace

// A timer's elapsed time, from the runtime, as a TIME.
Value DapSession::elapsed(uint32_t timer) const {
  const auto* data = static_cast<const uint8_t*>(module_->entry()->instanceData);
  return Value{VarType::Time, static_cast<uint64_t>(qvbif_ton_elapsed(data + timer))};
}

int DapSession::current_block() const {
  // The block instance an element is the call or entry of, or -1.
  auto block_of = [&](const Element& e) {
    for (size_t b = 0; b < map_->blocks().size(); ++b)
      if (map_->blocks()[b].offset == e.offset && map_->blocks()[b].code == e.code) return static_cast<int>(b);
    return -1;
  };
  const auto& open = debugger_->functions();
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (const int b = block_of(*it); b >= 0) return b;
  // At a block call, before its entry: the block being called.
  const StopPoint& p = debugger_->position();
  return p.kind == StopKind::Enter ? block_of(p.element) : -1;
}

const std::string& DapSession::element_name_of(const Element& e) const {
  const uint64_t key = (static_cast<uint64_t>(e.offset) << 32) | e.code;
  auto it = element_names_.find(key);
  if (it == element_names_.end()) it = element_names_.emplace(key, map_->code_name(e.code) + " " + describe(*map_, e.offset)).first;
  return it->second;
}

size_t DapSession::write_stack_trace(JsonWriter& w) const {
  const StopPoint& p = debugger_->position();
  int id = 1;
  // A frame: its name and where it stands (a listing's line, a scenario file's line, or nowhere: a label).
  auto frame = [&](std::string_view name, std::optional<ListingPlace> at, const std::string* path = nullptr, int line = 0) {
    if (at) line = at->line;
    w.begin_object().key("column").value(line ? column_base_ : 0).key("id").value(id++);
    w.key("line").value(line ? line - 1 + line_base_ : 0).key("name").value(name);
    if (at) {
      w.key("source");
      write_listing_source(w, at->listing);
    } else if (path) {
      w.key("source").begin_object().key("name").value(file_name_of(*path)).key("path").value(*path).end_object();
    } else {
      w.key("presentationHint").value("label");
    }
    w.end_object();
  };
  w.begin_array();
  const auto& open = debugger_->functions();
  const bool has_element = p.kind == StopKind::Enter || p.kind == StopKind::Exit || (p.kind == StopKind::Error && p.element.code);
  // Standing at a function's own entry, or at an element inside the innermost function.
  const bool at_entry = p.kind == StopKind::Enter && !open.empty() && open.back().offset == p.element.offset &&
                        open.back().code == p.element.code;
  const auto here = has_element ? place_of(p.element.offset, at_entry) : std::nullopt;
  std::string name;  // one buffer for the frames' names
  auto element_name = [&](std::string_view before, const Element& e) {
    name.assign(before).append(element_name_of(e));
    return std::string_view(name);
  };
  if (has_element)
    frame(element_name(p.kind == StopKind::Exit ? "after " : p.kind == StopKind::Error ? "error in " : "", p.element), here);
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (at_entry && it == open.rbegin()) continue;  // standing at this function's own entry: shown above
    // A function is at the element it runs: the innermost at the element here, the program at its block's call.
    std::optional<ListingPlace> at;
    if (it != open.rbegin()) at = place_of((it - 1)->offset, false);
    else if (has_element) at = here;
    if (!at) at = place_of(it->offset, true);
    frame(element_name("", *it), at);
  }
  if (p.kind != StopKind::Line) {
    name.assign(p.kind == StopKind::CycleEnd ? "end of cycle " : "cycle ").append(std::to_string(p.where.cycle));
    frame(name.append(", t = ").append(format_seconds(p.where.time_ns)), std::nullopt);
  }
  if (p.command) {
    const bool free_run = scenario_->path == "free run";
    frame(p.command->text, std::nullopt, free_run ? nullptr : &canonical_path(p.command->file), free_run ? 0 : p.command->line);
  }
  w.end_array();
  return static_cast<size_t>(id - 1);
}

json DapSession::scopes() const {
  json s = json::array();
  s.push_back({{"name", "Host variables"}, {"variablesReference", kHost}, {"expensive", false}});
  const int b = current_block();
  if (b >= 0)
    s.push_back({{"name", "Block " + map_->blocks()[b].name}, {"variablesReference", kBlocks + b}, {"expensive", false}});
  s.push_back({{"name", "Program"}, {"variablesReference", kProgram}, {"expensive", false}});
  s.push_back({{"name", "Instance data"}, {"variablesReference", kAll}, {"expensive", true}});
  return s;
}

json DapSession::variable(const Variable& v, const std::string& shown_name, bool hex) const {
  return {{"name", shown_name}, {"value", shown(module_->read(v), v.size, hex)}, {"type", type_name(v.type)},
          {"evaluateName", v.name}, {"variablesReference", 0}};
}

std::optional<Value> DapSession::timer_elapsed(const std::string& name) const {
  const std::string u = upper(name);
  if (u.size() <= 3 || u.compare(u.size() - 3, 3, ".ET") != 0) return std::nullopt;
  const std::string timer = u.substr(0, u.size() - 3);
  for (const ElementInfo& e : map_->elements())
    if (e.code == kTimerCode && describe(*map_, e.offset) == timer) return elapsed(e.offset);
  return std::nullopt;
}

json DapSession::variables(int ref, bool hex) const {
  json out = json::array();
  const auto& blocks = map_->blocks();
  if (ref == kHost || ref == kProgram) {
    for (const Variable& v : map_->variables())
      if (ref == kHost ? v.role == Role::Host : (v.block < 0 && v.role != Role::Host)) out.push_back(variable(v, v.name, hex));
  } else if (ref == kAll) {
    out.push_back({{"name", "program"}, {"value", "variables outside the blocks"}, {"variablesReference", kProgram}});
    for (size_t b = 0; b < blocks.size(); ++b)
      out.push_back({{"name", blocks[b].name}, {"value", map_->code_name(blocks[b].code)},
                     {"variablesReference", kBlocks + static_cast<int>(b)}});
  } else if (ref >= kBlocks && ref < kBlocks + static_cast<int>(blocks.size())) {
    const int b = ref - kBlocks;
    for (int g = 0; g < 4; ++g)
      out.push_back({{"name", kGroupNames[g]}, {"value", ""}, {"variablesReference", kGroups + 4 * b + g}});
  } else if (ref >= kGroups && ref < kGroups + 4 * static_cast<int>(blocks.size())) {
    const int b = (ref - kGroups) / 4, g = (ref - kGroups) % 4;
    for (const Variable& v : map_->variables())
      if (v.block == b && group_of(v.role) == g) out.push_back(variable(v, map_->local_name(v), hex));
    if (g == 3) {
      // Each timer's elapsed time, from the runtime.
      for (const ElementInfo& e : map_->elements()) {
        if (e.code != kTimerCode || map_->block_containing(e.offset) != &blocks[b]) continue;
        const std::string timer = describe(*map_, e.offset);
        out.push_back({{"name", timer.substr(timer.find('.') + 1) + ".ET"},
                       {"value", shown(elapsed(e.offset), kTimeSize, hex)},
                       {"evaluateName", timer + ".ET"},
                       {"type", "TIME"},
                       {"presentationHint", {{"attributes", json::array({"readOnly"})}}},
                       {"variablesReference", 0}});
      }
    }
  }
  return out;
}

const Variable* DapSession::variable_in(int ref, const std::string& name) const {
  if (ref >= kGroups) {
    const int b = (ref - kGroups) / 4;
    if (b < static_cast<int>(map_->blocks().size())) return map_->find(map_->blocks()[b].name + "." + upper(name));
  }
  return map_->find(upper(name));
}

std::string DapSession::set_variable(const Variable& v, const std::string& text, bool hex, std::string& error) {
  const StopKind k = debugger_->position().kind;
  const bool in_cycle = debugger_->in_cycle() && k != StopKind::Line && k != StopKind::CycleEnd;
  if (!in_cycle && v.role != Role::Host) {
    error = v.name + " is written by the program" + (v.feeds.empty() ? "" : " (" + v.feeds + ")") +
            "; between cycles only host variables can be set (a lasting force is the scenario's force); stop at an "
            "element in the cycle to change it once there";
    return "";
  }
  const auto value = parse_value(text, v.type, error);
  if (!value) return "";
  error.clear();
  module_->write(v, value->raw);
  ++changes_;
  return variable(v, v.name, hex)["value"];
}

std::optional<std::string> DapSession::evaluate(const std::string& expression, std::string& error) const {
  const auto words = words_of(expression);
  const bool bits = words.size() == 2 && upper(words[1]) == "BITS";
  if (bits || (words.size() == 1 && words[0].find_first_of("=!<>") == std::string::npos)) {
    // A name (with "bits": its bit pattern too), as the variables show it.
    if (const Variable* v = map_->find(upper(words[0]))) return shown(module_->read(*v), v->size, bits);
    if (const auto et = timer_elapsed(words[0])) return shown(*et, kTimeSize, bits);
    error = "evaluate: " + unknown_name(*map_, words[0]);
    return std::nullopt;
  }
  const auto c = condition(expression, error);
  if (!c) {
    error = "evaluate: " + error;
    return std::nullopt;
  }
  return holds(*c, [this](const Variable& v) { return module_->read(v); }) ? std::string("TRUE") : std::string("FALSE");
}

}  // namespace qvsim
