// The listings of the program body and its block types, from the map's
// element table (every element of one cycle in execution order), its block
// instances and what feeds each program variable and block input.
#include "program_listing.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace qvsim {

namespace {

// Passed to the map's code_name for the body listing's title and stored as that listing's own
// code.
constexpr uint32_t kProgramCode = 804000;

// Earlier program results by the chain that feeds them ("RAW_06 -> UINT_TO_INT"),
// the latest first: the variable a later element or call reads.
using KnownChains = std::map<std::string, std::string>;

// A variable of that exact name wins over a chain with the same text. With neither, nullopt leaves
// the fallback to the caller: operands tries a shorter run, call_reads shows the source text
// itself.
std::optional<std::string> operand(const VariableMap& map, const KnownChains& known, const std::string& text) {
  if (map.find(text)) return text;
  const auto it = known.find(text);
  if (it != known.end()) return it->second;
  return std::nullopt;
}

// Empty pieces are kept, and a text without the separator comes back whole as one piece. The
// separator must not be empty, or start would never advance.
std::vector<std::string> split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(by, start);
    out.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return out;
    start = at + by.size();
  }
}

// The operands of "A, B -> OP": each part the longest run of ", "-joined
// pieces that names a variable or an earlier result's chain.
std::vector<std::string> operands(const VariableMap& map, const KnownChains& known, const std::string& feeds) {
  // The last arrow is the one before this element's own operation. Earlier arrows belong to an
  // operand that is itself a chain, such as "RAW_06 -> UINT_TO_INT".
  const size_t arrow = feeds.rfind(" -> ");
  if (arrow == std::string::npos) return {};
  const std::vector<std::string> parts = split(feeds.substr(0, arrow), ", ");
  std::vector<std::string> out;
  for (size_t i = 0; i < parts.size();) {
    // The longest run is tried first because a chain can hold ", " itself. From "A, B -> X, C ->
    // Y" the pieces are "A", "B -> X" and "C"; if "A, B -> X" is a known chain, it resolves to
    // that result's name and C is then looked up alone.
    size_t j = parts.size();
    for (; j > i; --j) {
      std::string candidate = parts[i];
      for (size_t k = i + 1; k < j; ++k) candidate += ", " + parts[k];
      if (const auto name = operand(map, known, candidate)) {
        out.push_back(*name);
        break;
      }
    }
    if (j == i) return {feeds.substr(0, arrow)};  // not resolvable: shown as the map says it
    i = j;
  }
  return out;
}

// The variables a block call reads: the source of each of its inputs.
std::vector<std::string> call_reads(const VariableMap& map, const KnownChains& known, const BlockInstance& b) {
  std::vector<std::string> out;
  for (const Variable& v : map.variables()) {
    if (map.block_of(v) != &b || v.role != Role::Input) continue;
    const std::string tail = " -> " + v.name;
    // An input whose feeds text does not end in its own name is left out of the reads. The test
    // also keeps the subtraction below from wrapping.
    if (!v.feeds.ends_with(tail)) continue;
    const std::string source = v.feeds.substr(0, v.feeds.size() - tail.size());
    out.push_back(operand(map, known, source).value_or(source));
  }
  return out;
}

// What an element inside a block reads, as far as the map says it.
std::vector<std::string> block_element_reads(const VariableMap& map, const std::string& record, const std::string& result) {
  std::vector<std::string> out;
  if (std::string s = map.selector(record, result); !s.empty()) out.push_back(s);
  if (std::string d = map.divisor(record, result); !d.empty()) out.push_back(d);
  return out;
}

// Drops the instance's prefix so that a result reads the same for the whole block type. The dot is
// part of the match, so a longer instance name with the same beginning is not cut.
std::string local(const BlockInstance& b, const std::string& name) {
  return name.rfind(b.name + ".", 0) == 0 ? name.substr(b.name.size() + 1) : name;
}

// Text already at or over the width is returned unchanged; the comparison keeps the unsigned
// subtraction from wrapping.
std::string padded(const std::string& s, size_t width) { return s + std::string(width > s.size() ? width - s.size() : 0, ' '); }

void render(const VariableMap& map, Listing& l, const std::string& what) {
  size_t code_width = 7, result_width = 6;  // "element", "result"
  for (const ListingElement& e : l.elements) {
    code_width = std::max(code_width, map.code_name(e.code).size());
    result_width = std::max(result_width, e.result.size());
  }
  // The heading must stay at exactly two lines, this one and the column titles, and each element
  // at one, because kFirstLine and line_of compute line numbers from that layout.
  l.text = l.name + ": " + what + ", " + std::to_string(l.elements.size()) +
           " elements in execution order (generated from the variable map, read-only)\n";
  l.text += "   #  " + padded("element", code_width) + "  " + padded("result", result_width) + "  reads\n";
  for (size_t i = 0; i < l.elements.size(); ++i) {
    const ListingElement& e = l.elements[i];
    std::string n = std::to_string(i + 1);
    std::string reads;
    for (const std::string& r : e.reads) reads += (reads.empty() ? "" : ", ") + r;
    std::string line = std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n + "  " + padded(map.code_name(e.code), code_width) +
                       "  " + padded(e.result, result_width) + "  " + (reads.empty() ? "-" : reads);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    l.text += line + "\n";
  }
}

}  // namespace

std::optional<size_t> Listing::element_on(int line) const {
  if (line < kFirstLine || line >= kFirstLine + static_cast<int>(elements.size())) return std::nullopt;
  return static_cast<size_t>(line - kFirstLine);
}

std::string Listing::file_name() const { return name + ".lst"; }

ElementReads element_reads(const std::string& map_text) {
  ElementReads out;
  size_t at = 0;
  // The newline in the pattern ties the tag to the start of a line. Setting at to the line's end,
  // not past it, leaves that newline for the next match.
  while ((at = map_text.find("\n#reads\t", at)) != std::string::npos) {
    const size_t end = std::min(map_text.find('\n', at + 1), map_text.size());
    std::string line = map_text.substr(at + 8, end - at - 8);  // "0x098\tPRODUCT,RAW_SPAN"
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.rfind("0x", 0) != 0) continue;
    char* stop = nullptr;
    const unsigned long offset = std::strtoul(line.c_str() + 2, &stop, 16);
    // The number must run right up to the tab; a line with other characters between them is
    // skipped.
    if (stop != line.c_str() + tab) continue;
    const std::string list = line.substr(tab + 1);
    // A lone "-" means the element reads nothing, which is stored as an empty list and so still
    // overrides the derived reads. A later line for the same offset replaces an earlier one.
    out[static_cast<uint32_t>(offset)] = list == "-" ? std::vector<std::string>{} : split(list, ",");
  }
  return out;
}

// One pass over the elements builds every listing. Elements outside a block go straight to the
// body; a run of elements in one block instance becomes a single call line there, while the first
// instance's elements also fill the type's listing.
std::vector<Listing> program_listings(const VariableMap& map, const ElementReads& reads) {
  std::vector<Listing> out(1);
  // This reference holds only until a block type is appended to out, which may move the storage;
  // the loop therefore goes through out[0].
  Listing& body = out[0];
  body.name = map.code_name(kProgramCode);
  body.code = kProgramCode;
  KnownChains known;
  std::map<std::string, size_t> types;  // block record -> its listing
  const BlockInstance* current = nullptr;
  for (const ElementInfo& e : map.elements()) {
    const BlockInstance* b = map.block_containing(e.offset);
    if (b == nullptr) {
      // An element outside any block ends the current call, so the next block element starts a new
      // call line.
      current = nullptr;
      const Variable* v = map.at(e.offset);
      const std::string feeds = v ? v->feeds : "";
      const auto given = reads.find(e.offset);
      out[0].elements.push_back(
          {e.code, e.offset, false, e.name, given != reads.end() ? given->second : operands(map, known, feeds)});
      // Recorded only after the element's own operands are resolved, so it cannot name itself as a
      // source. A later result with the same chain takes the name over for the elements after it.
      if (!feeds.empty()) known[feeds] = e.name;
      continue;
    }
    if (b != current) {
      current = b;
      out[0].elements.push_back({b->code, b->offset, true, b->name, call_reads(map, known, *b)});
      // out.size() is the index the new listing will get when it is pushed below, so the two steps
      // must stay together.
      auto [it, fresh] = types.emplace(b->record, out.size());
      if (fresh) {
        Listing t;
        t.name = map.code_name(b->code);
        t.record = b->record;
        t.code = b->code;
        out.push_back(std::move(t));
      }
      Listing& type = out[it->second];
      type.instances.push_back(b->name);
      if (!fresh) continue;
    }
    Listing& type = out[types[b->record]];
    if (type.instances.size() != 1) continue;  // the first instance stands for its type
    const std::string result = local(*b, e.name);
    const auto given = reads.find(e.offset);
    // The offset is kept relative to the record, so one line serves all instances: an element at
    // 0x108 in a block at 0x100 and one at 0x208 in a block at 0x200 are both 0x8.
    // place_in_listings subtracts the same way.
    type.elements.push_back({e.code, e.offset - b->offset, false, result,
                             given != reads.end() ? given->second : block_element_reads(map, b->record, result)});
  }
  // Rendering waits until the pass is over, since column widths need all the elements and a type's
  // heading needs its full list of instances.
  render(map, out[0], "program body");
  for (size_t i = 1; i < out.size(); ++i) {
    std::string list;
    for (const std::string& n : out[i].instances) list += (list.empty() ? "" : ", ") + n;
    render(map, out[i], "block type (record " + out[i].record + "; instances " + list + ")");
  }
  return out;
}

std::optional<ListingPlace> place_in_listings(const std::vector<Listing>& listings, const VariableMap& map,
                                              uint32_t offset, bool entry) {
  if (listings.empty()) return std::nullopt;
  const BlockInstance* b = map.block_containing(offset);
  if (entry) {
    if (b == nullptr || b->offset != offset) return ListingPlace{0, 1};  // the program's own entry
    for (size_t i = 1; i < listings.size(); ++i)
      if (listings[i].record == b->record) return ListingPlace{i, 1};
    return std::nullopt;
  }
  // A block call is reported at the block's record: the program body's line.
  const bool call = b != nullptr && b->offset == offset && map.element_at(offset) == nullptr;
  // An element found at the record's very start is not taken for the call; it is looked up in the
  // block type's listing below.
  if (b == nullptr || call) {
    const auto& els = listings[0].elements;
    for (size_t i = 0; i < els.size(); ++i)
      if (els[i].offset == offset) return ListingPlace{0, listings[0].line_of(i)};
    return std::nullopt;
  }
  for (size_t i = 1; i < listings.size(); ++i) {
    if (listings[i].record != b->record) continue;
    const auto& els = listings[i].elements;
    for (size_t k = 0; k < els.size(); ++k)
      if (els[k].offset == offset - b->offset) return ListingPlace{i, listings[i].line_of(k)};
  }
  return std::nullopt;
}

}  // namespace qvsim
