// The module's variable map (qv32code.vars, format 3): every field of the
// instance data with its role, type, initial value, meaning and what feeds
// it; the block instances; the element table in execution order; the
// blocks' output copies and status bits; the names of the element codes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qvsim {

inline constexpr int kMapFormatVersion = 3;

enum class VarType { Bool, Byte, Usint, Int, Uint, Dint, Real, Time };

// Who writes a variable: the host, or the program (a block input from a
// constant or a variable, an element's result, a block output copied from a
// result, a timer field).
enum class Role { Host, Parameter, Input, Internal, Result, Timer };

struct BlockInstance {
  std::string name;    // AI_01
  std::string record;  // AiR
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t code = 0;               // the block type's element code
  std::vector<std::string> hosts;  // host variables that reach it
};

struct Variable {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
  VarType type = VarType::Bool;
  Role role = Role::Host;
  uint64_t initial = 0;  // bits after initialisation
  std::string meaning;   // unit or meaning, may be empty
  std::string feeds;     // what writes it, may be empty
  int block = -1;        // index of the enclosing block instance, -1 at top level
};

// The unit a person reads beside a variable's name, from the map's meaning
// ("%", "counts", "s"), or empty.
std::string unit_of(const Variable& v);

// An operand of a decision: a BOOL variable, maybe negated.
struct ElementOperand {
  std::string field;  // the variable's full name ("OO2_1.TON_WARN.Q")
  bool negated = false;
};

// Operands a decision may have at most in a map.
inline constexpr size_t kMostDecisionOperands = 8;

struct ElementInfo {
  uint32_t code = 0;
  uint32_t offset = 0;  // its result field (a timer: its record)
  std::string name;     // that field's name
  // A decision (its BOOL result one flat AND or OR of BOOL operands, from
  // the map's #decision lines): "AND" or "OR", and its operands in order;
  // empty for every other element.
  std::string op;
  std::vector<ElementOperand> operands;
};

struct OutputCopy {
  std::string output, source;
  bool negated = false;
};

struct StatusBit {
  uint32_t bit = 0;
  bool invalidates = true;
  std::string meaning;
};

class VariableMap {
 public:
  // Reads the map; on failure returns nullopt and says "file:line: why".
  static std::optional<VariableMap> load(const std::string& path, std::string& error);
  // The same for a map's text, path naming it in messages.
  static std::optional<VariableMap> parse(const std::string& text, const std::string& path, std::string& error);

  const Variable* find(const std::string& name) const;
  // The innermost variable that starts at offset, if any.
  const Variable* at(uint32_t offset) const;
  const BlockInstance* block_containing(uint32_t offset) const;
  const BlockInstance* block_at(uint32_t offset) const;
  const BlockInstance* block_of(const Variable& v) const { return v.block < 0 ? nullptr : &blocks_[v.block]; }
  std::string local_name(const Variable& v) const;  // the name inside its block
  // The element that writes the field at offset (a timer: whose record starts there).
  const ElementInfo* element_at(uint32_t offset) const;
  const std::vector<ElementInfo>& elements() const { return elements_; }
  // Whether the map names any decision's operands (older maps name none).
  bool names_decisions() const { return decisions_; }
  // The element result an output is copied from.
  const OutputCopy* copy_of(const Variable& v) const;
  const std::vector<StatusBit>* status_bits(const std::string& record) const;
  // The selector of a SEL on REAL, and the divisor of a checked division,
  // by record type and result field; empty when there is none.
  std::string selector(const std::string& record, const std::string& result) const;
  std::string divisor(const std::string& record, const std::string& result) const;
  std::string code_name(uint32_t code) const;
  std::optional<uint32_t> code_by_name(const std::string& name) const;
  bool is_block_code(uint32_t code) const;
  // Names close to a misspelt one, for error messages; names over a few
  // dozen characters get none.
  std::vector<std::string> similar(const std::string& name) const;
  const std::vector<Variable>& variables() const { return variables_; }
  const std::vector<BlockInstance>& blocks() const { return blocks_; }
  uint32_t data_size() const { return data_size_; }

 private:
  friend class MapReader;  // reads the map's file into these (map_file.cpp)

  std::vector<Variable> variables_;
  std::vector<BlockInstance> blocks_;
  std::vector<ElementInfo> elements_;
  bool decisions_ = false;
  std::map<std::string, std::vector<OutputCopy>> copies_;  // by record type
  std::map<std::string, std::vector<StatusBit>> bits_;     // by record type
  std::map<std::pair<std::string, std::string>, std::string> selectors_, divisors_;  // by record, result
  std::unordered_map<std::string, int32_t> by_name_;
  // By instance-data offset, -1 where none: the innermost variable that
  // starts there, the element whose field starts there.
  std::vector<int32_t> by_offset_, element_by_offset_;
  std::map<uint32_t, std::string> codes_;
  uint32_t data_size_ = 0;
};

const char* type_name(VarType t);
const char* role_name(Role r);
// What a role means, for vars and error messages.
const char* role_text(Role r);

// "unknown name 'X' (did you mean Y?)"
std::string unknown_name(const VariableMap& map, const std::string& name);

}  // namespace qvsim
