// Reading the variable map's file: the header line, then one record a line
// (var, block, element, copy, status, select, divide, code), each checked as
// it is read; then the whole, with every variable placed in its block.
#include <charconv>
#include <set>
#include <sstream>

#include "variable_map.h"
#include "whole_file.h"

namespace qvsim {

namespace {

using Fields = std::vector<std::string>;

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

Fields split_tabs(const std::string& line) {
  Fields out;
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

}  // namespace

// One map being read: the lines so far and what they declared. Each reader
// of a line returns false once it has said in error why the line is refused.
class MapReader {
 public:
  MapReader(const std::string& path, std::string& error) : path_(path), error_(error) {}

  std::optional<VariableMap> read(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
      if (!read_line(line)) return std::nullopt;
    if (!check_whole()) return std::nullopt;
    return std::move(map_);
  }

 private:
  bool read_line(std::string& line) {
    ++line_number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') return true;
    if (line.find('\0') != std::string::npos) return bad("the line holds a NUL byte");
    const Fields f = split_tabs(line);
    return header_ ? read_record(f) : read_header(f);
  }

  bool bad(const std::string& why) {
    error_ = path_ + ":" + std::to_string(line_number_) + ": " + why;
    return false;
  }

  bool read_header(const Fields& f) {
    if (f.size() != 3 || f[0] != "qvmap") return bad("not a variable map (it does not start with 'qvmap')");
    const auto version = number<int>(f[1]);
    if (version != kMapFormatVersion)
      return bad("variable map format " + f[1] + "; this qvsim reads format " + std::to_string(kMapFormatVersion) +
                 " (rebuild the map with the module)");
    const auto size = number<uint32_t>(f[2]);
    if (!size || *size == 0) return bad("unreadable instance data size '" + f[2] + "'");
    map_.data_size_ = *size;
    header_ = true;
    return true;
  }

  bool read_record(const Fields& f) {
    const std::string& kind = f[0];
    if (kind == "var") return read_var(f);
    if (kind == "block") return read_block(f);
    if (kind == "element") return read_element(f);
    if (kind == "copy") {
      if (f.size() != 5 || (f[4] != "plain" && f[4] != "negated")) return bad("unreadable copy line");
      map_.copies_[f[1]].push_back({f[2], f[3], f[4] == "negated"});
      return true;
    }
    if (kind == "status") return read_status(f);
    if (kind == "select" || kind == "divide") {
      if (f.size() != 4) return bad("unreadable " + kind + " line");
      (kind == "select" ? map_.selectors_ : map_.divisors_)[{f[1], f[2]}] = f[3];
      return true;
    }
    if (kind == "code") return read_code(f);
    return bad("unknown line kind '" + kind.substr(0, 40) + "'");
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
      return bad(f[4] + " is declared " + f[2] + " bytes long, but a " + f[3] + " has " +
                 std::to_string(type_size(*type)));
    if (*offset > map_.data_size_ || *size > map_.data_size_ - *offset)
      return bad(f[4] + " runs past the end of the instance data (" + std::to_string(map_.data_size_) + " bytes)");
    if (!names_.insert(f[4]).second) return bad("the name " + f[4] + " is declared twice");
    Variable v{f[4], *offset, *size, *type, *role, *initial, f[7] == "-" ? "" : f[7], f[8] == "-" ? "" : f[8], -1};
    map_.by_name_[v.name] = map_.variables_.size();
    map_.by_offset_[v.offset] = map_.variables_.size();  // later rows are nested deeper
    map_.variables_.push_back(std::move(v));
    return true;
  }

  bool read_block(const Fields& f) {
    if (f.size() != 7) return bad("a block line has 7 fields, this one " + std::to_string(f.size()));
    const auto offset = number<uint32_t>(f[1], 16);
    const auto size = number<uint32_t>(f[2]);
    const auto code = number<uint32_t>(f[5]);
    if (!offset || !size || !code) return bad("unreadable block line");
    if (*offset > map_.data_size_ || *size > map_.data_size_ - *offset)
      return bad(f[4] + " runs past the end of the instance data");
    BlockInstance b{f[4], f[3], *offset, *size, *code, {}};
    // The host variables that reach it, separated by commas.
    size_t start = 0;
    while (start <= f[6].size() && !f[6].empty()) {
      const size_t comma = f[6].find(',', start);
      b.hosts.push_back(f[6].substr(start, comma - start));
      if (comma == std::string::npos) break;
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
    map_.element_by_offset_[*offset] = map_.elements_.size();
    map_.elements_.push_back({*code, *offset, f[3]});
    return true;
  }

  bool read_status(const Fields& f) {
    if (f.size() != 5) return bad("unreadable status line");
    const auto bit = number<uint32_t>(f[2], 16);
    if (!bit || *bit > 0xFF || (f[3] != "0" && f[3] != "1")) return bad("unreadable status line");
    map_.bits_[f[1]].push_back({*bit, f[3] == "1", f[4]});
    return true;
  }

  bool read_code(const Fields& f) {
    if (f.size() != 3) return bad("unreadable code line");
    const auto code = number<uint32_t>(f[1]);
    if (!code) return bad("unreadable code line");
    map_.codes_[*code] = f[2];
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
        if (v.offset >= b.offset && v.offset < b.offset + b.size && v.name.rfind(b.name + ".", 0) == 0)
          v.block = static_cast<int>(i);
      }
    if (map_.variables_.empty()) {
      error_ = path_ + ": the variable map holds no variables";
      return false;
    }
    return true;
  }

  const std::string& path_;
  std::string& error_;
  VariableMap map_;
  int line_number_ = 0;
  bool header_ = false;
  std::set<std::string> names_;  // declared so far
};

std::optional<VariableMap> VariableMap::load(const std::string& path, std::string& error) {
  const auto text = read_whole_file(path);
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
