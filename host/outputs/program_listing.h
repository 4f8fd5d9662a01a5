// The program as a text a person (or a debugger's editor) reads: a listing
// of the program body and one of each block type, one line per element in
// execution order with its number, its code's name, its result field and
// the fields it reads. Made from the variable map alone; read-only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "variable_map.h"

namespace qvsim {

struct ListingElement {
  uint32_t code = 0;
  uint32_t offset = 0;  // in the instance data (a block type: inside its record)
  bool call = false;    // a block call of the program body
  std::string result;   // the field it writes (a call: the block instance)
  std::vector<std::string> reads;
};

struct Listing {
  std::string name;    // the program's or block type's name
  std::string record;  // a block type's record ("AiR"); empty for the program body
  uint32_t code = 0;   // the program's or block type's code
  std::vector<std::string> instances;  // a block type's instances
  std::vector<ListingElement> elements;
  std::string text;
  static constexpr int kFirstLine = 3;  // element 1's line; lines 1 and 2 are the heading
  int line_of(size_t element) const { return kFirstLine + static_cast<int>(element); }
  // The element on a 1-based line, or nullopt for a heading line or one past the end.
  std::optional<size_t> element_on(int line) const;
  std::string file_name() const;  // "Z_FS06_AI_R.lst"
};

// What each element reads, by its result's offset, from the map's text: its
// "#reads" lines (the generator writes one after each element line; other
// readers take them for comments). Empty for a map without them.
using ElementReads = std::map<uint32_t, std::vector<std::string>>;
ElementReads element_reads(const std::string& map_text);

// The program body first, then each block type in the order of its first
// call. What an element reads comes from reads, or else from what the map's
// variables say feeds it (a block's elements: a SEL's selector, a checked
// division's divisor).
std::vector<Listing> program_listings(const VariableMap& map, const ElementReads& reads = {});

// Where a report stands in the listings: which listing and which 1-based line.
struct ListingPlace {
  size_t listing = 0;
  int line = 1;
};
// An element (by its offset in the instance data) or, with entry, the own
// entry of the program or of the block whose record starts there.
std::optional<ListingPlace> place_in_listings(const std::vector<Listing>& listings, const VariableMap& map,
                                              uint32_t offset, bool entry);

}  // namespace qvsim
