// Writes the variable map of the module: every named field of the instance
// data with its offset, size and type, nested records flattened to dotted
// names (OO2_1.TON_WARN.Q), followed by the element codes with their names.
//
// Format, one entry per line, fields separated by tabs:
//   var   <offset, hex>  <size>  <type>  <name>
//   block <offset, hex>  <size>  <record type>  <name>
//   code  <value>  <name>
// Lines starting with # are comments.
#include <cstdio>
#include <string>

#include "debug/element_codes.h"
#include "program/instance_data.h"

namespace {

const char* type_name(qv::Type t) {
  switch (t) {
    case qv::Type::Bool: return "BOOL";
    case qv::Type::Byte: return "BYTE";
    case qv::Type::Usint: return "USINT";
    case qv::Type::Int: return "INT";
    case qv::Type::Uint: return "UINT";
    case qv::Type::Dint: return "DINT";
    case qv::Type::Real: return "REAL";
    case qv::Type::Time: return "TIME";
    default: return "?";
  }
}

void walk(std::FILE* out, const qv::RecordInfo& record, uint32_t base, const std::string& prefix) {
  for (uint32_t i = 0; i < record.count; ++i) {
    const qv::FieldInfo& f = record.fields[i];
    if (f.type == qv::Type::Pad) continue;
    const std::string name = prefix + f.name;
    if (f.type == qv::Type::Record) {
      std::fprintf(out, "block\t0x%03X\t%u\t%s\t%s\n", base + f.offset, f.size, f.record->name, name.c_str());
      walk(out, *f.record, base + f.offset, name + ".");
    } else {
      std::fprintf(out, "var\t0x%03X\t%u\t%s\t%s\n", base + f.offset, f.size, type_name(f.type), name.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qvmapgen OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "# Variable map of qv32code, instance data QV_PI_Analog-RED (%u bytes)\n",
               static_cast<unsigned>(sizeof(qv::InstanceData)));
  std::fprintf(out, "# var <offset> <size> <type> <name> | block <offset> <size> <record> <name> | code <value> <name>\n");
  walk(out, qv::InstanceData_info, 0, "");
  for (const qv::CodeInfo& c : qv::kCodes) std::fprintf(out, "code\t%u\t%s\n", c.value, c.name);
  return std::fclose(out) == 0 ? 0 : 1;
}
