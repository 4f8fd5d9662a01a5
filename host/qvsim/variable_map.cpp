/*
 * Loads the variable map from text and answers lookups on it. load reads one row per line into the
 * code names, blocks and variables, and indexes the variables by name and by offset as positions
 * in their vector. The lookups then use those indexes or scan the vectors. The pointers they
 * return point into the map's own storage, so the map must outlive them.
 */
#include "variable_map.h"

#include <algorithm>
#include <fstream>
#include <sstream>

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

namespace {

std::optional<VarType> parse_type(const std::string& s) {
  static const std::pair<const char*, VarType> kTypes[] = {
      {"BOOL", VarType::Bool}, {"BYTE", VarType::Byte}, {"USINT", VarType::Usint}, {"INT", VarType::Int},
      {"UINT", VarType::Uint}, {"DINT", VarType::Dint}, {"REAL", VarType::Real},   {"TIME", VarType::Time}};
  for (auto [n, t] : kTypes)
    if (s == n) return t;
  return std::nullopt;
}

// Counts the insertions, deletions and replacements that turn a into b, keeping one table row
// instead of the whole table. AI_1 and AI_01 are 1 apart.
size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // diag keeps the previous row's value at j - 1, which the loop has already overwritten in row.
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
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the variable map " + path;
    return std::nullopt;
  }
  VariableMap map;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, a, b, c, d;
    fields >> kind >> a;
    const auto bad = [&] {
      error = path + ":" + std::to_string(number) + ": unreadable line";
      return std::nullopt;
    };
    if (kind == "code") {
      // A code's name is the whole rest of the line after the blanks, so it may contain spaces.
      std::getline(fields >> std::ws, b);
      map.codes_[static_cast<uint32_t>(std::stoul(a))] = b;
      continue;
    }
    // Other rows hold offset, size, type or record, and name, in that order; d is therefore the
    // name.
    if (!(fields >> b >> c >> d)) return bad();
    // Offsets are hexadecimal and sizes decimal: 10 4 means offset 16, size 4.
    const uint32_t offset = static_cast<uint32_t>(std::stoul(a, nullptr, 16));
    const uint32_t size = static_cast<uint32_t>(std::stoul(b));
    if (kind == "block") {
      map.blocks_.push_back({d, c, offset, size});
    } else if (kind == "var") {
      const auto type = parse_type(c);
      if (!type) return bad();
      // The size before push_back is the new variable's position. Positions stay valid when the
      // vector grows, which pointers would not. A repeated name or offset leads to the last row.
      map.by_name_[d] = map.variables_.size();
      map.by_offset_[offset] = map.variables_.size();  // later rows are nested deeper
      map.variables_.push_back({d, offset, size, *type});
      // Ends up as the furthest end of any variable: 4 bytes at offset 8 need at least 12.
      map.data_size_ = std::max(map.data_size_, offset + size);
    } else {
      return bad();
    }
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

// Blocks nest, so the smallest one that contains offset is the innermost. The byte just past a
// block's end no longer belongs to it.
const BlockInstance* VariableMap::block_containing(uint32_t offset) const {
  const BlockInstance* best = nullptr;
  for (const BlockInstance& b : blocks_)
    if (offset >= b.offset && offset < b.offset + b.size && (!best || b.size < best->size)) best = &b;
  return best;
}

// Unlike block_containing, this picks the largest block among those that start exactly at offset,
// hence the outermost.
const BlockInstance* VariableMap::block_at(uint32_t offset) const {
  const BlockInstance* best = nullptr;
  for (const BlockInstance& b : blocks_)
    if (b.offset == offset && (!best || b.size > best->size)) best = &b;
  return best;
}

// A code without a name is shown as its decimal number.
std::string VariableMap::code_name(uint32_t code) const {
  const auto it = codes_.find(code);
  return it == codes_.end() ? std::to_string(code) : it->second;
}

// Takes a name or the decimal number, but only for codes listed in the map. If two codes share a
// name, the lower one wins, as the map is ordered by code.
std::optional<uint32_t> VariableMap::code_by_name(const std::string& name) const {
  for (const auto& [code, n] : codes_)
    if (n == name || std::to_string(code) == name) return code;
  return std::nullopt;
}

// Scans all variables and keeps names at most 2 edits away. Sorting the pairs puts the closest
// first and equal distances in alphabetical order; at most three are returned.
std::vector<std::string> VariableMap::similar(const std::string& name) const {
  std::vector<std::pair<size_t, std::string>> scored;
  for (const Variable& v : variables_) {
    const size_t d = edit_distance(name, v.name);
    if (d <= 2) scored.push_back({d, v.name});
  }
  std::sort(scored.begin(), scored.end());
  std::vector<std::string> out;
  for (size_t i = 0; i < scored.size() && i < 3; ++i) out.push_back(scored[i].second);
  return out;
}

}  // namespace qvsim
