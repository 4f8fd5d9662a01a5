/*
 * Pairs the reported elements with their body lines and builds the text of the reads and decision
 * lines from them. Both functions search g_fields, and reads_of also g_blocks, so the layout must
 * be filled in first. reads_of has to run before decisions_of, which uses the pointers stored in
 * lines by element index. They point into bodies, which must outlive them unchanged.
 */
#include "element_lines.h"

#include <algorithm>
#include <cstdio>

#include "body_decisions.h"

std::vector<Field> g_fields;
std::vector<Block> g_blocks;

const Field* field_at(uint32_t offset) {
  const Field* best = nullptr;
  for (const Field& f : g_fields)
    if (f.offset == offset) best = &f;  // later rows are nested deeper
  return best;
}

namespace {

std::string text_or_dash(const std::string& s) { return s.empty() ? "-" : s; }

}  // namespace

bool reads_of(const std::vector<std::pair<uint32_t, std::string>>& elements,
              const std::map<std::string, std::vector<BodyElement>>& bodies, std::vector<std::string>& out,
              std::vector<const BodyElement*>& lines) {
  // The position is kept per instance, not per record: two blocks of one record type each go
  // through the same body from its first line.
  std::map<std::string, std::pair<std::string, size_t>> next;  // by block instance ("" the program): record, next line
  for (const auto& [offset, name] : elements) {
    const Block* b = nullptr;
    // There is no break, so the last match wins; with an outer block listed before those inside
    // it, that is the innermost.
    for (const Block& x : g_blocks)
      if (offset >= x.offset && offset < x.offset + x.size) b = &x;
    auto& [record, k] = next[b ? b->name : ""];
    record = b ? b->record : "InstanceData";
    const std::string local = b ? name.substr(b->name.size() + 1) : name;
    const auto body = bodies.find(record);
    // The bounds test must come before the index, since a block may report more elements than its
    // body has lines.
    if (body == bodies.end() || k >= body->second.size() || body->second[k].result != local) {
      std::fprintf(stderr, "qvmapgen: element %s is not the next element of the %s body\n", name.c_str(), record.c_str());
      return false;
    }
    std::string list;
    lines.push_back(&body->second[k]);
    for (std::string r : body->second[k++].reads) {
      // "TON_WARN.Q" names a field; "VALID_3.raw" a member of VALID_3's type.
      const bool field = std::any_of(g_fields.begin(), g_fields.end(), [&](const Field& f) {
        return f.instance == (b ? b->name : "") && f.local == r;
      });
      if (!field) r = r.substr(0, r.find('.'));
      list += (list.empty() ? "" : ",") + r;
    }
    out.push_back(text_or_dash(list));
  }
  for (const auto& [instance, at] : next)
    if (at.second != bodies.at(at.first).size()) {
      // Reached when an instance stopped early: with 5 lines in the body and 4 elements reported,
      // the position is 4. The at() calls cannot throw, as each record here was found in bodies
      // above.
      std::fprintf(stderr, "qvmapgen: the %s body has elements %s did not report\n", at.first.c_str(), instance.c_str());
      return false;
    }
  return true;
}


bool decisions_of(const std::vector<Element>& elements, const std::vector<const BodyElement*>& lines,
                  std::vector<std::string>& out) {
  for (size_t i = 0; i < elements.size(); ++i) {
    std::string op, why, list;
    unsigned arity = 0;
    BodyDecision d;
    // One row is added per element, decision or not, so that out keeps the same indexes as
    // elements.
    out.emplace_back();
    if (!decision_code(elements[i].code, op, arity)) continue;
    const Field* result = field_at(elements[i].offset);
    if (!read_decision(*lines[i], op, arity, d, why) || !result || result->type != qv::Type::Bool) {
      // read_decision runs first in the condition and sets why when it fails, so an empty why
      // means that the result field was missing or not BOOL.
      if (why.empty()) why = "the result of the " + op + " element is no BOOL field";
      std::fprintf(stderr, "qvmapgen: %s: %s\n", lines[i]->where.c_str(), why.c_str());
      return false;
    }
    for (const BodyOperand& o : d.operands) {
      const bool boolean = std::any_of(g_fields.begin(), g_fields.end(), [&](const Field& f) {
        // The instance is compared too, because blocks of the same record type share their local
        // names.
        return f.instance == result->instance && f.local == o.field && f.type == qv::Type::Bool;
      });
      if (!boolean) {
        std::fprintf(stderr, "qvmapgen: %s: the operand %s is no BOOL field of its record\n", lines[i]->where.c_str(),
                     o.field.c_str());
        return false;
      }
      list += (list.empty() ? "" : ",") + std::string(o.negated ? "!" : "") + o.field;
    }
    // Sixteen bytes suffice: a 32-bit offset needs at most "0x", eight digits and the terminator.
    // Small ones are padded, 0x1C to "0x01C".
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%03X", elements[i].offset);
    out.back() = std::string("#decision\t") + offset + "\t" + op + "\t" + list;
  }
  return true;
}

