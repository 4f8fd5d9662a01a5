// Reading the variable map's file: the header line, then one record a line
// (var, block, element, copy, status, select, divide, code, and the
// comment lines #decision), each checked as it is read; then the whole, with
// every variable placed in its block and each decision's operands named.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "variable_map.h"
#include "whole_file.h"

namespace qvsim {

namespace {

// A line's fields, viewed where they lie in the map's text: no string is
// made for a field unless the map keeps it.
using Fields = std::vector<std::string_view>;

std::optional<VarType> parse_type(std::string_view s) {
  static constexpr std::pair<std::string_view, VarType> kTypes[] = {
      {"BOOL", VarType::Bool}, {"BYTE", VarType::Byte}, {"USINT", VarType::Usint}, {"INT", VarType::Int},
      {"UINT", VarType::Uint}, {"DINT", VarType::Dint}, {"REAL", VarType::Real},   {"TIME", VarType::Time}};
  for (auto [n, t] : kTypes)
    if (s == n) return t;
  return std::nullopt;
}

std::optional<Role> parse_role(std::string_view s) {
  static const std::pair<std::string_view, Role> kRoles[] = {
      {role_name(Role::Host), Role::Host},         {role_name(Role::Parameter), Role::Parameter},
      {role_name(Role::Input), Role::Input},       {role_name(Role::Internal), Role::Internal},
      {role_name(Role::Result), Role::Result},     {role_name(Role::Timer), Role::Timer}};
  for (auto [n, r] : kRoles)
    if (s == n) return r;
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

void split_tabs(std::string_view line, Fields& out) {
  out.clear();
  while (true) {
    const size_t tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
}

// Lines that may be var and element rows, counted ahead so that their
// tables are made once at their size.
std::pair<size_t, size_t> rows_ahead(std::string_view text) {
  size_t vars = 0, elements = 0;
  for (size_t at = 0; at < text.size();) {
    vars += text[at] == 'v';
    elements += text[at] == 'e';
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {vars, elements};
}

// The map's text in one read of the file's size; anything but a regular
// file (a pipe), or one that changes as it is read, the ordinary way.
std::optional<std::string> read_map_text(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > 0) {
    std::ifstream in(path, std::ios::binary);
    std::string text(size, '\0');
    if (in.read(text.data(), static_cast<std::streamsize>(size)) && in.peek() == std::ifstream::traits_type::eof())
      return text;
  }
  return read_whole_file(path);
}

std::string text(std::string_view s) { return std::string(s); }
// A field that may be "-" for none.
std::string optional_text(std::string_view s) { return s == "-" ? std::string() : std::string(s); }

// An unsigned number in decimal, or in hexadecimal after "0x": digits only,
// every one of them, and no more than T holds.
template <class T>
std::optional<T> number(std::string_view v, int base = 10) {
  if (base == 16) {
    if (!v.starts_with("0x")) return std::nullopt;
    v.remove_prefix(2);
  }
  if (v.empty()) return std::nullopt;
  T out = 0;
  for (const char c : v) {
    int digit = 16;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= base || __builtin_mul_overflow(out, static_cast<T>(base), &out) ||
        __builtin_add_overflow(out, static_cast<T>(digit), &out))
      return std::nullopt;
  }
  return out;
}

}  // namespace

// One map being read: the lines so far and what they declared. Each reader
// of a line returns false once it has said in error why the line is refused.
class MapReader {
 public:
  MapReader(const std::string& path, std::string& error) : path_(path), error_(error) {}

  std::optional<VariableMap> read(std::string_view text) {
    const auto [vars, elements] = rows_ahead(text);
    map_.variables_.reserve(vars);
    map_.by_name_.reserve(vars);
    map_.elements_.reserve(elements);
    has_nul_ = text.find('\0') != std::string_view::npos;  // looked for line by line only then
    while (!text.empty()) {
      const size_t end = text.find('\n');
      if (!read_line(text.substr(0, end))) return std::nullopt;
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    if (!check_whole()) return std::nullopt;
    return std::move(map_);
  }

 private:
  bool read_line(std::string_view line) {
    ++line_number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (header_ && line.starts_with("#decision\t")) return read_decision(line);
    if (line.empty() || line[0] == '#') return true;
    if (has_nul_ && line.find('\0') != std::string_view::npos) return bad("the line holds a NUL byte");
    split_tabs(line, fields_);
    return header_ ? read_record(fields_) : read_header(fields_);
  }

  bool bad(const std::string& why) {
    error_ = path_ + ":" + std::to_string(line_number_) + ": " + why;
    return false;
  }

  bool read_header(const Fields& f) {
    if (f.size() != 3 || f[0] != "qvmap") return bad("not a variable map (it does not start with 'qvmap')");
    const auto version = number<int>(f[1]);
    if (version != kMapFormatVersion)
      return bad("variable map format " + text(f[1]) + "; this qvsim reads format " + std::to_string(kMapFormatVersion) +
                 " (rebuild the map with the module)");
    const auto size = number<uint32_t>(f[2]);
    if (!size || *size == 0) return bad("unreadable instance data size '" + text(f[2]) + "'");
    map_.data_size_ = *size;
    map_.by_offset_.assign(*size, -1);
    map_.element_by_offset_.assign(*size, -1);
    header_ = true;
    return true;
  }

  bool read_record(const Fields& f) {
    const std::string_view kind = f[0];
    if (kind == "var") return read_var(f);
    if (kind == "block") return read_block(f);
    if (kind == "element") return read_element(f);
    if (kind == "copy") {
      if (f.size() != 5 || (f[4] != "plain" && f[4] != "negated")) return bad("unreadable copy line");
      map_.copies_[text(f[1])].push_back({text(f[2]), text(f[3]), f[4] == "negated"});
      return true;
    }
    if (kind == "status") return read_status(f);
    if (kind == "select" || kind == "divide") {
      if (f.size() != 4) return bad("unreadable " + text(kind) + " line");
      (kind == "select" ? map_.selectors_ : map_.divisors_)[{text(f[1]), text(f[2])}] = text(f[3]);
      return true;
    }
    if (kind == "code") return read_code(f);
    return bad("unknown line kind '" + text(kind.substr(0, 40)) + "'");
  }

  bool read_var(const Fields& f) {
    if (f.size() != 9) return bad("a var line has 9 fields, this one " + std::to_string(f.size()));
    const auto offset = number<uint32_t>(f[1], 16);
    const auto size = number<uint32_t>(f[2]);
    const auto type = parse_type(f[3]);
    const auto role = parse_role(f[5]);
    const auto initial = number<uint64_t>(f[6], 16);
    if (!offset || !size || !type || !role || !initial) return bad("unreadable var line");
    if (*size != type_size(*type))
      return bad(text(f[4]) + " is declared " + text(f[2]) + " bytes long, but a " + text(f[3]) + " has " +
                 std::to_string(type_size(*type)));
    if (*offset > map_.data_size_ || *size > map_.data_size_ - *offset)
      return bad(text(f[4]) + " runs past the end of the instance data (" + std::to_string(map_.data_size_) + " bytes)");
    const auto index = static_cast<int32_t>(map_.variables_.size());
    if (!map_.by_name_.emplace(f[4], index).second) return bad("the name " + text(f[4]) + " is declared twice");
    map_.by_offset_[*offset] = index;  // later rows are nested deeper
    map_.variables_.push_back({text(f[4]), *offset, *size, *type, *role, *initial, optional_text(f[7]),
                               optional_text(f[8]), -1});
    return true;
  }

  bool read_block(const Fields& f) {
    if (f.size() != 7) return bad("a block line has 7 fields, this one " + std::to_string(f.size()));
    const auto offset = number<uint32_t>(f[1], 16);
    const auto size = number<uint32_t>(f[2]);
    const auto code = number<uint32_t>(f[5]);
    if (!offset || !size || !code) return bad("unreadable block line");
    if (*offset > map_.data_size_ || *size > map_.data_size_ - *offset)
      return bad(text(f[4]) + " runs past the end of the instance data");
    BlockInstance b{text(f[4]), text(f[3]), *offset, *size, *code, {}};
    // The host variables that reach it, separated by commas.
    size_t start = 0;
    while (start <= f[6].size() && !f[6].empty()) {
      const size_t comma = f[6].find(',', start);
      b.hosts.push_back(text(f[6].substr(start, comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    map_.blocks_.push_back(std::move(b));
    return true;
  }

  bool read_element(const Fields& f) {
    if (f.size() != 4) return bad("an element line has 4 fields");
    const auto code = number<uint32_t>(f[1]);
    const auto offset = number<uint32_t>(f[2], 16);
    if (!code || !offset || *offset >= map_.data_size_) return bad("unreadable element line");
    map_.element_by_offset_[*offset] = static_cast<int32_t>(map_.elements_.size());
    map_.elements_.push_back({*code, *offset, text(f[3]), {}, {}});
    return true;
  }

  // "#decision <offset> AND|OR A,!B": kept with its line until the whole
  // map is read, when its element and operands are known.
  bool read_decision(std::string_view line) {
    if (has_nul_ && line.find('\0') != std::string_view::npos) return bad("the line holds a NUL byte");
    split_tabs(line, fields_);
    const Fields& f = fields_;
    if (f.size() != 4) return bad("a #decision line has 4 fields, this one " + std::to_string(f.size()));
    const auto offset = number<uint32_t>(f[1], 16);
    if (!offset || *offset >= map_.data_size_) return bad("unreadable #decision line");
    if (f[2] != "AND" && f[2] != "OR") return bad("a decision's operator is AND or OR, not '" + text(f[2].substr(0, 40)) + "'");
    Decision d{line_number_, *offset, text(f[2]), {}};
    for (size_t start = 0;;) {
      const size_t comma = f[3].find(',', start);
      std::string_view name = f[3].substr(start, comma == std::string_view::npos ? comma : comma - start);
      const bool negated = name.starts_with("!");
      if (negated) name.remove_prefix(1);
      if (name.empty()) return bad("a decision's operand has no name");
      if (d.operands.size() == kMostDecisionOperands)
        return bad("a decision has " + std::to_string(kMostDecisionOperands) + " operands at most");
      d.operands.push_back({text(name), negated});
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (d.operands.size() < 2) return bad("a decision has two operands at least");
    decisions_.push_back(std::move(d));
    return true;
  }

  // Each decision on its element, its operands named in the element's block:
  // BOOL variables, as its result is; false, having said why at its line.
  bool place_decisions() {
    for (Decision& d : decisions_) {
      line_number_ = d.line;
      const int32_t index = map_.element_by_offset_[d.offset];
      const Variable* result = map_.at(d.offset);
      if (index < 0 || !result || result->type != VarType::Bool)
        return bad("the decision at " + hex(d.offset) + " is on no element with a BOOL result");
      ElementInfo& e = map_.elements_[static_cast<size_t>(index)];
      if (!e.operands.empty()) return bad("a second decision for " + e.name);
      const BlockInstance* block = map_.block_of(*result);
      for (ElementOperand& o : d.operands) {
        if (block) o.field = block->name + "." + o.field;
        const Variable* v = map_.find(o.field);
        if (!v || v->type != VarType::Bool)
          return bad("the decision of " + e.name + " names " + o.field.substr(0, 80) + ", which is no BOOL variable");
      }
      e.op = std::move(d.op);
      e.operands = std::move(d.operands);
      map_.decisions_ = true;
    }
    return true;
  }

  static std::string hex(uint32_t v) {
    char out[16];
    std::snprintf(out, sizeof out, "0x%03X", v);
    return out;
  }

  bool read_status(const Fields& f) {
    if (f.size() != 5) return bad("unreadable status line");
    const auto bit = number<uint32_t>(f[2], 16);
    if (!bit || *bit > 0xFF || (f[3] != "0" && f[3] != "1")) return bad("unreadable status line");
    map_.bits_[text(f[1])].push_back({*bit, f[3] == "1", text(f[4])});
    return true;
  }

  bool read_code(const Fields& f) {
    if (f.size() != 3) return bad("unreadable code line");
    const auto code = number<uint32_t>(f[1]);
    if (!code) return bad("unreadable code line");
    map_.codes_[*code] = text(f[2]);
    return true;
  }

  // After the last line: a map at all, each variable in the block whose
  // name and bytes hold it, and at least one variable.
  bool check_whole() {
    if (!header_) {
      error_ = path_ + ": not a variable map (it is empty)";
      return false;
    }
    for (Variable& v : map_.variables_)
      for (size_t i = 0; i < map_.blocks_.size(); ++i) {
        const BlockInstance& b = map_.blocks_[i];
        if (v.offset >= b.offset && v.offset < b.offset + b.size && v.name.size() > b.name.size() &&
            v.name[b.name.size()] == '.' && v.name.compare(0, b.name.size(), b.name) == 0)
          v.block = static_cast<int>(i);
      }
    if (map_.variables_.empty()) {
      error_ = path_ + ": the variable map holds no variables";
      return false;
    }
    return place_decisions();
  }

  const std::string& path_;
  std::string& error_;
  VariableMap map_;
  int line_number_ = 0;
  bool header_ = false;
  bool has_nul_ = false;
  Fields fields_;  // the current line's, reused from line to line
  struct Decision {
    int line;
    uint32_t offset;
    std::string op;
    std::vector<ElementOperand> operands;  // named in the block until placed
  };
  std::vector<Decision> decisions_;
};

std::optional<VariableMap> VariableMap::load(const std::string& path, std::string& error) {
  const auto text = read_map_text(path);
  if (!text) {
    error = "cannot read the variable map " + path;
    return std::nullopt;
  }
  return parse(*text, path, error);
}

std::optional<VariableMap> VariableMap::parse(const std::string& text, const std::string& path, std::string& error) {
  return MapReader(path, error).read(text);
}

}  // namespace qvsim
