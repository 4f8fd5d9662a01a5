// The instance data as qvmapgen walks it (every field and block instance,
// from the layout declarations) and the element lines it writes from the
// bodies: what each element reads, and each decision's operands.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "body_reads.h"
#include "runtime/record.h"

struct Field {
  std::string name;
  std::string local;     // name inside its block, or the name itself
  std::string instance;  // enclosing block instance, empty at top level
  std::string record;    // that block's record type
  uint32_t offset, size;
  qv::Type type;
  bool before_eno = false;  // an input of its block (ENO included)
  bool in_timer = false;
};
struct Block {
  std::string name, record;
  uint32_t offset, size;
  uint32_t code = 0;
};

extern std::vector<Field> g_fields;
extern std::vector<Block> g_blocks;

// The innermost field that starts at offset, or null.
const Field* field_at(uint32_t offset);

struct Element {
  uint32_t code, offset;
  std::string name;
};

// What every element reads, from the bodies: each element of the reports,
// in order, is the next line of its body (its block's record type, or the
// program's), kept in lines; the fields comma-separated, "-" for none. False,
// having said why, when an element is not its body's next line or a body
// has lines left.
bool reads_of(const std::vector<std::pair<uint32_t, std::string>>& elements,
              const std::map<std::string, std::vector<BodyElement>>& bodies, std::vector<std::string>& out,
              std::vector<const BodyElement*>& lines);

// The #decision line of each element that is a decision, else empty, from
// its body line; false, having said why naming the line, when the line is
// not its code's operator over its code's number of BOOL fields.
bool decisions_of(const std::vector<Element>& elements, const std::vector<const BodyElement*>& lines,
                  std::vector<std::string>& out);
