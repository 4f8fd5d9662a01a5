// The debug adapter's breakpoints: on scenario lines, on elements and
// blocks (function breakpoints), on variables (data breakpoints), each with
// its condition and hit count, verified or refused one by one.
#include <climits>

#include "dap_arguments.h"
#include "dap_paths.h"
#include "dap_session.h"
#include "text.h"
#include "values.h"

namespace qvsim {

namespace {

using json = nlohmann::json;

// A breakpoint as the client is told of it: verified, or why not.
json verdict(json b, const std::string& why) {
  b["verified"] = why.empty();
  if (!why.empty()) b["message"] = why;
  return b;
}

// The breakpoints of a request, each an object.
const nlohmann::json& breakpoint_list(const nlohmann::json& args) {
  // Checked in full before any breakpoint is handled: one entry that is not an object refuses the
  // whole request and leaves the debugger's rules untouched, while a bad field inside an entry
  // refuses that entry alone.
  const nlohmann::json& list = dap::array(args, "breakpoints");
  for (const auto& b : list)
    if (!b.is_object()) throw dap::BadArgument("'breakpoints' holds something that is not a breakpoint (an object)");
  return list;
}

}  // namespace

// Canonical paths are kept by the spelling they were asked for, so comparing a path with every
// command's file resolves each spelling once. A link changed on disk later is not noticed.
const std::string& DapSession::canonical_path(const std::string& file) const {
  auto it = canonical_paths_.find(file);
  if (it == canonical_paths_.end()) it = canonical_paths_.emplace(file, canonical(file)).first;
  return it->second;
}

const std::string& DapSession::file_name_of(const std::string& path) const {
  auto it = file_names_.find(path);
  if (it == file_names_.end()) it = file_names_.emplace(path, std::filesystem::path(path).filename().string()).first;
  return it->second;
}

// Matches the client's path by canonical form but returns the scenario's own spelling, because
// set_breakpoints compares it with each command's file as plain text. The main scenario file is
// tried first, then the files the commands came from; an empty string means none matched.
std::string DapSession::file_of(const std::string& client_path) const {
  const std::string want = canonical(client_path);
  if (canonical_path(scenario_->path) == want) return scenario_->path;
  for (const Command& c : scenario_->commands)
    if (canonical_path(c.file) == want) return c.file;
  return "";
}

std::optional<Condition> DapSession::condition(const std::string& text, std::string& error) const {
  const auto words = words_of(text);
  return parse_condition(words, 0, words.size(), *map_, error);
}

// Fills in the rule's condition and hit count and returns why they were refused, or an empty
// string. The rule may be half filled after a refusal, so callers keep it only when the reason is
// empty.
std::string DapSession::conditions_of(const json& b, BreakpointRule& rule) const {
  std::string why;
  const std::string text = dap::text(b, "condition"), hits = dap::text(b, "hitCondition");
  if (!text.empty() && !(rule.condition = condition(text, why))) return "condition: " + why;
  const auto hit = parse_hit_condition(hits);
  if (!hit) return "hit count: " + quoted(hits) + " is not N, >= N, > N, == N or % N";
  rule.hit = *hit;
  return "";
}

json DapSession::set_breakpoints(const json& args) {
  if (const auto listing = listing_of(dap::object(args, "source"))) return set_listing_breakpoints(args, *listing);
  const std::string path = dap::text(dap::object(args, "source"), "path");
  const std::string file = file_of(path);
  json out = json::array();
  std::vector<SourceBreakpoint> rules;
  for (const auto& b : breakpoint_list(args)) {
    SourceBreakpoint s;
    // An id is taken even for a breakpoint that ends up refused, since its verdict carries the id
    // too.
    s.id = next_breakpoint_id_++;
    json r = {{"id", s.id}, {"source", {{"path", path}}}};
    std::string why;
    try {
      const int64_t client_line = dap::whole(b, "line", 0, 0, INT32_MAX);
      // Set before the line is looked up, so that a breakpoint refused for its place still reports
      // its line.
      r["line"] = client_line;
      // Scenario lines count from 1; one past the last int is on no command either.
      const int64_t line = client_line - line_base_ + 1;
      s.file = file, s.line = line >= 1 && line <= INT32_MAX ? static_cast<int>(line) : 0;
      bool found = false;
      for (const Command& c : scenario_->commands) found |= c.file == file && c.line == s.line;
      // An unknown file is reported ahead of a missing command, and conditions are parsed only
      // once the place is good, so the client sees the first cause.
      if (file.empty()) why = "not a file of this scenario";
      else if (!found) why = "no command on this line";
      if (why.empty()) why = conditions_of(b, s);
    } catch (const dap::BadArgument& e) {
      why = e.what();
    }
    if (why.empty()) rules.push_back(std::move(s));
    out.push_back(verdict(r, why));
  }
  // For a known file the list is passed on even when it is empty, as when the client sent no
  // breakpoints or all were refused.
  if (!file.empty()) debugger_->set_source_breakpoints(file, std::move(rules));
  return out;
}

json DapSession::set_function_breakpoints(const json& args) {
  json out = json::array();
  std::vector<FunctionBreakpoint> rules;
  for (const auto& b : breakpoint_list(args)) {
    FunctionBreakpoint f;
    f.id = next_breakpoint_id_++;
    std::string why;
    try {
      const std::string name = dap::text(b, "name");
      // The upper-case name is tried first, then the name as typed. A failed first try may leave
      // its reason in why, so success has to clear it or the breakpoint would be refused.
      if (!resolve_break_target(*map_, upper(name), f.target, why) && !resolve_break_target(*map_, name, f.target, why))
        why = name.substr(0, 64) + why;
      else why.clear();
      if (why.empty()) why = conditions_of(b, f);
    } catch (const dap::BadArgument& e) {
      why = e.what();
    }
    if (why.empty()) rules.push_back(std::move(f));
    out.push_back(verdict({{"id", f.id}}, why));
  }
  debugger_->set_function_breakpoints(std::move(rules));
  return out;
}

json DapSession::set_data_breakpoints(const json& args) {
  json out = json::array();
  std::vector<DataBreakpoint> rules;
  for (const auto& b : breakpoint_list(args)) {
    DataBreakpoint d;
    d.id = next_breakpoint_id_++;
    std::string why;
    try {
      const std::string id = dap::text(b, "dataId");
      // Looked up in upper case only, unlike function breakpoints. A missing id reads as empty
      // text, and the id is cut to 64 characters in the message.
      d.var = map_->find(upper(id));
      if (!d.var) why = "no variable " + id.substr(0, 64);
      if (why.empty()) why = conditions_of(b, d);
    } catch (const dap::BadArgument& e) {
      why = e.what();
    }
    if (why.empty()) rules.push_back(d);
    out.push_back(verdict({{"id", d.id}}, why));
  }
  debugger_->set_data_breakpoints(std::move(rules));
  return out;
}

}  // namespace qvsim
