// The variable map's lookups, and the names of its types and roles as
// people read them. Reading the map's file is in map_file.cpp, suggesting
// names for a misspelt one in similar_names.cpp.
#include "variable_map.h"

#include "text.h"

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
  // Reached only by a value outside the enumerators, so callers can put the result in a message
  // without a null test.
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

// by_name_ holds indices into variables_, so the pointer returned belongs to the map and must not
// outlive it; an unknown name gives null.
const Variable* VariableMap::find(const std::string& name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &variables_[it->second];
}

const Variable* VariableMap::at(uint32_t offset) const {
  // The bounds test guards the index and has to come first; -1 marks an offset where no variable
  // starts.
  return offset < by_offset_.size() && by_offset_[offset] >= 0 ? &variables_[by_offset_[offset]] : nullptr;
}

// Blocks can nest, so the smallest one around the offset wins, and the end is exclusive. With
// blocks at 100 (size 80) and 120 (size 16), offset 125 gives the second, 136 the first and 180
// null.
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

// Cuts the block's name and one separator: OO2_1.TON_WARN.Q in a block named OO2_1 becomes
// TON_WARN.Q. The variable's name must begin with its block's name, as only the length is used.
std::string VariableMap::local_name(const Variable& v) const {
  const BlockInstance* b = block_of(v);
  return b ? v.name.substr(b->name.size() + 1) : v.name;
}

const ElementInfo* VariableMap::element_at(uint32_t offset) const {
  return offset < element_by_offset_.size() && element_by_offset_[offset] >= 0 ? &elements_[element_by_offset_[offset]]
                                                                               : nullptr;
}

// Copies are stored once per record type and shared by its instances, so the search compares the
// name inside the block, not the full one. Null means a top-level variable, a type without copies,
// or no copy for this output.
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

// Null when the record type has no entry, so callers must test before reading the list.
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

// A code without a name is shown as its decimal number.
std::string VariableMap::code_name(uint32_t code) const {
  const auto it = codes_.find(code);
  return it == codes_.end() ? std::to_string(code) : it->second;
}

// Takes a name, compared through upper on both sides, or the number exactly as to_string writes
// it: 7 matches code 7, 07 does not. Only codes listed in codes_ are found, so a number code_name
// made up for an unnamed code gives nullopt.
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

// rfind(..., 0) == 0 tests for a prefix. The meaning is tried before the type, so a TIME whose
// meaning starts with percent gets %; the s agrees with numeric, which turns ticks into seconds.
std::string unit_of(const Variable& v) {
  if (v.meaning.rfind("percent", 0) == 0) return "%";
  if (v.meaning.rfind("raw counts", 0) == 0) return "counts";
  if (v.type == VarType::Time) return "s";
  return "";
}

}  // namespace qvsim
