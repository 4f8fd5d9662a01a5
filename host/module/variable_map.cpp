#include "variable_map.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

#include "text.h"
#include "whole_file.h"

namespace qvsim {

const char* type_name(VarType t) {
  switch (t) {
    case VarType::Bool: return "BOOL";
    case VarType::Byte: return "BYTE";
    case VarType::Usint: return "USINT";
    case VarType::Int: return "INT";
    case VarType::Uint: return "UINT";
    case VarType::Dint: return "DINT";
    case VarType::Real: return "REAL";
    case VarType::Time: return "TIME";
  }
  return "?";
}

const char* role_name(Role r) {
  switch (r) {
    case Role::Host: return "host";
    case Role::Parameter: return "parameter";
    case Role::Input: return "input";
    case Role::Internal: return "internal";
    case Role::Result: return "result";
    case Role::Timer: return "timer";
  }
  return "?";
}

const char* role_text(Role r) {
  switch (r) {
    case Role::Host: return "written by the host";
    case Role::Parameter: return "a block parameter the program writes from a constant before every call";
    case Role::Input: return "a block input the program writes before every call";
    case Role::Internal: return "an element result the program computes in every cycle";
    case Role::Result: return "a block output copied from an element result in every cycle";
    case Role::Timer: return "a timer field written in every cycle";
  }
  return "?";
}

namespace {

std::optional<VarType> parse_type(const std::string& s) {
  static const std::pair<const char*, VarType> kTypes[] = {
      {"BOOL", VarType::Bool}, {"BYTE", VarType::Byte}, {"USINT", VarType::Usint}, {"INT", VarType::Int},
      {"UINT", VarType::Uint}, {"DINT", VarType::Dint}, {"REAL", VarType::Real},   {"TIME", VarType::Time}};
  for (auto [n, t] : kTypes)
    if (s == n) return t;
  return std::nullopt;
}

std::optional<Role> parse_role(const std::string& s) {
  for (Role r : {Role::Host, Role::Parameter, Role::Input, Role::Internal, Role::Result, Role::Timer})
    if (s == role_name(r)) return r;
  return std::nullopt;
}

uint32_t type_size(VarType t) {
  switch (t) {
    case VarType::Bool:
    case VarType::Byte:
    case VarType::Usint: return 1;
    case VarType::Int:
    case VarType::Uint: return 2;
    case VarType::Dint:
    case VarType::Real: return 4;
    case VarType::Time: return 8;
  }
  return 0;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

template <class T>
std::optional<T> number(const std::string& s, int base = 10) {
  std::string_view v = s;
  if (base == 16) {
    if (!v.starts_with("0x")) return std::nullopt;
    v.remove_prefix(2);
  }
  T out{};
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, base);
  if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return std::nullopt;
  return out;
}

size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<VariableMap> VariableMap::load(const std::string& path, std::string& error) {
  const auto text = read_whole_file(path);
  if (!text) {
    error = "cannot read the variable map " + path;
    return std::nullopt;
  }
  return parse(*text, path, error);
}

std::optional<VariableMap> VariableMap::parse(const std::string& text, const std::string& path, std::string& error) {
  std::istringstream in(text);
  VariableMap map;
  std::string line;
  int number_of_line = 0;
  bool header = false;
  std::set<std::string> names;
  auto bad = [&](const std::string& why) {
    error = path + ":" + std::to_string(number_of_line) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number_of_line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.find('\0') != std::string::npos) return bad("the line holds a NUL byte");
    const auto f = split_tabs(line);
    if (!header) {
      if (f.size() != 3 || f[0] != "qvmap") return bad("not a variable map (it does not start with 'qvmap')");
      const auto version = number<int>(f[1]);
      if (version != kMapFormatVersion)
        return bad("variable map format " + f[1] + "; this qvsim reads format " + std::to_string(kMapFormatVersion) +
                   " (rebuild the map with the module)");
      const auto size = number<uint32_t>(f[2]);
      if (!size || *size == 0) return bad("unreadable instance data size '" + f[2] + "'");
      map.data_size_ = *size;
      header = true;
      continue;
    }
    const std::string& kind = f[0];
    if (kind == "var") {
      if (f.size() != 9) return bad("a var line has 9 fields, this one " + std::to_string(f.size()));
      const auto offset = number<uint32_t>(f[1], 16);
      const auto size = number<uint32_t>(f[2]);
      const auto type = parse_type(f[3]);
      const auto role = parse_role(f[5]);
      const auto initial = number<uint64_t>(f[6], 16);
      if (!offset || !size || !type || !role || !initial) return bad("unreadable var line");
      if (*size != type_size(*type)) return bad(f[4] + " is declared " + f[2] + " bytes long, but a " + f[3] + " has " +
                                                std::to_string(type_size(*type)));
      if (*offset > map.data_size_ || *size > map.data_size_ - *offset)
        return bad(f[4] + " runs past the end of the instance data (" + std::to_string(map.data_size_) + " bytes)");
      if (!names.insert(f[4]).second) return bad("the name " + f[4] + " is declared twice");
      Variable v{f[4], *offset, *size, *type, *role, *initial, f[7] == "-" ? "" : f[7], f[8] == "-" ? "" : f[8], -1};
      map.by_name_[v.name] = map.variables_.size();
      map.by_offset_[v.offset] = map.variables_.size();  // later rows are nested deeper
      map.variables_.push_back(std::move(v));
    } else if (kind == "block") {
      if (f.size() != 7) return bad("a block line has 7 fields, this one " + std::to_string(f.size()));
      const auto offset = number<uint32_t>(f[1], 16);
      const auto size = number<uint32_t>(f[2]);
      const auto code = number<uint32_t>(f[5]);
      if (!offset || !size || !code) return bad("unreadable block line");
      if (*offset > map.data_size_ || *size > map.data_size_ - *offset)
        return bad(f[4] + " runs past the end of the instance data");
      BlockInstance b{f[4], f[3], *offset, *size, *code, {}};
      size_t start = 0;
      while (start <= f[6].size() && !f[6].empty()) {
        const size_t comma = f[6].find(',', start);
        b.hosts.push_back(f[6].substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      map.blocks_.push_back(std::move(b));
    } else if (kind == "element") {
      if (f.size() != 4) return bad("an element line has 4 fields");
      const auto code = number<uint32_t>(f[1]);
      const auto offset = number<uint32_t>(f[2], 16);
      if (!code || !offset || *offset >= map.data_size_) return bad("unreadable element line");
      map.element_by_offset_[*offset] = map.elements_.size();
      map.elements_.push_back({*code, *offset, f[3]});
    } else if (kind == "copy") {
      if (f.size() != 5 || (f[4] != "plain" && f[4] != "negated")) return bad("unreadable copy line");
      map.copies_[f[1]].push_back({f[2], f[3], f[4] == "negated"});
    } else if (kind == "status") {
      if (f.size() != 5) return bad("unreadable status line");
      const auto bit = number<uint32_t>(f[2], 16);
      if (!bit || *bit > 0xFF || (f[3] != "0" && f[3] != "1")) return bad("unreadable status line");
      map.bits_[f[1]].push_back({*bit, f[3] == "1", f[4]});
    } else if (kind == "select" || kind == "divide") {
      if (f.size() != 4) return bad("unreadable " + kind + " line");
      (kind == "select" ? map.selectors_ : map.divisors_)[{f[1], f[2]}] = f[3];
    } else if (kind == "code") {
      if (f.size() != 3) return bad("unreadable code line");
      const auto code = number<uint32_t>(f[1]);
      if (!code) return bad("unreadable code line");
      map.codes_[*code] = f[2];
    } else {
      return bad("unknown line kind '" + kind.substr(0, 40) + "'");
    }
  }
  if (!header) {
    error = path + ": not a variable map (it is empty)";
    return std::nullopt;
  }
  for (Variable& v : map.variables_)
    for (size_t i = 0; i < map.blocks_.size(); ++i) {
      const BlockInstance& b = map.blocks_[i];
      if (v.offset >= b.offset && v.offset < b.offset + b.size && v.name.rfind(b.name + ".", 0) == 0)
        v.block = static_cast<int>(i);
    }
  if (map.variables_.empty()) {
    error = path + ": the variable map holds no variables";
    return std::nullopt;
  }
  return map;
}

const Variable* VariableMap::find(const std::string& name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &variables_[it->second];
}

const Variable* VariableMap::at(uint32_t offset) const {
  const auto it = by_offset_.find(offset);
  return it == by_offset_.end() ? nullptr : &variables_[it->second];
}

const BlockInstance* VariableMap::block_containing(uint32_t offset) const {
  const BlockInstance* best = nullptr;
  for (const BlockInstance& b : blocks_)
    if (offset >= b.offset && offset < b.offset + b.size && (!best || b.size < best->size)) best = &b;
  return best;
}

const BlockInstance* VariableMap::block_at(uint32_t offset) const {
  for (const BlockInstance& b : blocks_)
    if (b.offset == offset) return &b;
  return nullptr;
}

std::string VariableMap::local_name(const Variable& v) const {
  const BlockInstance* b = block_of(v);
  return b ? v.name.substr(b->name.size() + 1) : v.name;
}

const ElementInfo* VariableMap::element_at(uint32_t offset) const {
  const auto it = element_by_offset_.find(offset);
  return it == element_by_offset_.end() ? nullptr : &elements_[it->second];
}

const OutputCopy* VariableMap::copy_of(const Variable& v) const {
  const BlockInstance* b = block_of(v);
  if (b == nullptr) return nullptr;
  const auto it = copies_.find(b->record);
  if (it == copies_.end()) return nullptr;
  const std::string local = local_name(v);
  for (const OutputCopy& c : it->second)
    if (c.output == local) return &c;
  return nullptr;
}

const std::vector<StatusBit>* VariableMap::status_bits(const std::string& record) const {
  const auto it = bits_.find(record);
  return it == bits_.end() ? nullptr : &it->second;
}

std::string VariableMap::selector(const std::string& record, const std::string& result) const {
  const auto it = selectors_.find({record, result});
  return it == selectors_.end() ? std::string() : it->second;
}

std::string VariableMap::divisor(const std::string& record, const std::string& result) const {
  const auto it = divisors_.find({record, result});
  return it == divisors_.end() ? std::string() : it->second;
}

std::string VariableMap::code_name(uint32_t code) const {
  const auto it = codes_.find(code);
  return it == codes_.end() ? std::to_string(code) : it->second;
}

std::optional<uint32_t> VariableMap::code_by_name(const std::string& name) const {
  const std::string u = upper(name);
  for (const auto& [code, n] : codes_)
    if (upper(n) == u || std::to_string(code) == name) return code;
  return std::nullopt;
}

bool VariableMap::is_block_code(uint32_t code) const {
  for (const BlockInstance& b : blocks_)
    if (b.code == code) return true;
  return false;
}

std::vector<std::string> VariableMap::similar(const std::string& name) const {
  // Every name of the map is short; one far longer than the longest is no
  // misspelling, and comparing it would only cost time.
  constexpr size_t kLongestCompared = 64;
  std::vector<std::pair<size_t, std::string>> scored;
  if (name.size() > kLongestCompared) return {};
  const std::string u = upper(name);
  for (const Variable& v : variables_) {
    if (v.name.size() + 2 < u.size() || u.size() + 2 < v.name.size()) continue;
    const size_t d = edit_distance(u, upper(v.name));
    if (d <= 2) scored.push_back({d, v.name});
  }
  std::sort(scored.begin(), scored.end());
  if (!scored.empty() && scored.front().first == 0) scored.resize(1);  // the same name in another case
  std::vector<std::string> out;
  for (size_t i = 0; i < scored.size() && i < 3; ++i) out.push_back(scored[i].second);
  return out;
}

std::string unit_of(const Variable& v) {
  if (v.meaning.rfind("percent", 0) == 0) return "%";
  if (v.meaning.rfind("raw counts", 0) == 0) return "counts";
  if (v.type == VarType::Time) return "s";
  return "";
}

std::string unknown_name(const VariableMap& map, const std::string& name) {
  constexpr size_t kEchoed = 64;
  const std::string shown = name.size() > kEchoed ? name.substr(0, kEchoed) + "..." : name;
  std::string message = "unknown name '" + shown + "'";
  const auto near = map.similar(name);
  if (!near.empty()) {
    message += " (did you mean";
    for (size_t i = 0; i < near.size(); ++i) message += (i ? ", " : " ") + near[i];
    message += "?)";
  }
  return message;
}

}  // namespace qvsim
