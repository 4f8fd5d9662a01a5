// The module's variable map (qv32code.vars): names, offsets and types of
// every field of the instance data, and the names of the element codes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvsim {

enum class VarType { Bool, Byte, Usint, Int, Uint, Dint, Real, Time };

struct Variable {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
  VarType type = VarType::Bool;
};

struct BlockInstance {
  std::string name;    // AI_01
  std::string record;  // AiR
  uint32_t offset = 0;
  uint32_t size = 0;
};

class VariableMap {
 public:
  // Reads the map; on failure returns nullopt and says why in error.
  static std::optional<VariableMap> load(const std::string& path, std::string& error);

  const Variable* find(const std::string& name) const;
  // The innermost variable that starts at offset, if any.
  const Variable* at(uint32_t offset) const;
  // The innermost block instance that contains offset, if any.
  const BlockInstance* block_containing(uint32_t offset) const;
  const BlockInstance* block_at(uint32_t offset) const;
  std::string code_name(uint32_t code) const;
  std::optional<uint32_t> code_by_name(const std::string& name) const;
  // Names close to a misspelt one, for error messages.
  std::vector<std::string> similar(const std::string& name) const;
  const std::vector<Variable>& variables() const { return variables_; }
  const std::vector<BlockInstance>& blocks() const { return blocks_; }
  uint32_t data_size() const { return data_size_; }

 private:
  std::vector<Variable> variables_;
  std::vector<BlockInstance> blocks_;
  std::map<std::string, size_t> by_name_;
  std::map<uint32_t, size_t> by_offset_;  // innermost variable per offset
  std::map<uint32_t, std::string> codes_;
  uint32_t data_size_ = 0;
};

const char* type_name(VarType t);

}  // namespace qvsim
