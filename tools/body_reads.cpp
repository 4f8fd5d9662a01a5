/*
 * Scans body sources line by line and collects their elements by record type, in the order they
 * stand. read_body first looks for the line with the function's record parameter, and only the
 * lines after it are tested by element_of. Files with the same record append to one list, so their
 * order in the argument counts.
 */
#include "body_reads.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name at text[at...]: a word, with one ".member" when member is set.
std::string name_at(const std::string& text, size_t at, bool member) {
  // at may equal text.size(), which gives an empty name, but must not exceed it, or substr throws.
  size_t end = at;
  while (end < text.size() && word_char(text[end])) ++end;
  if (member && end + 1 < text.size() && text[end] == '.' && word_char(text[end + 1]))
    for (++end; end < text.size() && word_char(text[end]);) ++end;
  return text.substr(at, end - at);
}

// The record of "(AiR* r," or "(InstanceData* d,", or empty.
std::string record_of(const std::string& line) {
  for (const char* param : {"* r,", "* d,"}) {
    const size_t at = line.find(param);
    if (at == std::string::npos) continue;
    // The nearest "(" before the marker opens the parameter, so "void f(AiR* r," gives "AiR".
    const size_t open = line.rfind('(', at);
    if (open != std::string::npos) return line.substr(open + 1, at - open - 1);
  }
  return "";
}

// "op<Code::X>(e, r->RESULT, ...);" or "timer(e, r->TON, ...);": the element, or false.
bool element_of(const std::string& line, BodyElement& e) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || (line.compare(first, 3, "op<") != 0 && line.compare(first, 5, "timer") != 0)) return false;
  const size_t call = line.find("(e, ", first);
  // Counted from the "(": the record pointer is at 4, "->" at 5 and 6, and the result's name
  // starts at 7.
  if (call == std::string::npos || line.size() < call + 7 || line[call + 5] != '-' || line[call + 6] != '>') return false;
  e.result = name_at(line, call + 7, false);
  e.reads.clear();
  // The scan starts behind the result's name, so the result is listed as read only if the line
  // names it again.
  for (size_t at = call + 7 + e.result.size(); (at = line.find("->", at)) != std::string::npos; at += 2) {
    // The pointer must be the whole word r or d: in "ptr->X" the character before the r is a word
    // character, so X is skipped.
    if (at == 0 || (line[at - 1] != 'r' && line[at - 1] != 'd') || (at >= 2 && word_char(line[at - 2]))) continue;
    const std::string field = name_at(line, at + 2, true);
    if (!field.empty() && std::find(e.reads.begin(), e.reads.end(), field) == e.reads.end()) e.reads.push_back(field);
  }
  return !e.result.empty();
}

bool read_body(const std::string& file, std::map<std::string, std::vector<BodyElement>>& out) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "qvmapgen: cannot read the body %s\n", file.c_str());
    return false;
  }
  // The function's record, then its elements.
  std::vector<BodyElement>* body = nullptr;
  BodyElement e;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (body == nullptr) {
      // A std::map does not move its elements on insertion, so this pointer stays valid for the
      // rest of the file.
      if (const std::string record = record_of(line); !record.empty()) body = &out[record];
    } else if (element_of(line, e)) {
      e.source = line;
      e.where = file + ":" + std::to_string(number);
      body->push_back(e);
    }
  }
  if (body == nullptr) {
    std::fprintf(stderr, "qvmapgen: %s has no function over a record\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first file that fails; out then keeps what the earlier files added.
bool read_bodies(const std::vector<std::string>& files, std::map<std::string, std::vector<BodyElement>>& out) {
  for (const std::string& f : files)
    if (!read_body(f, out)) return false;
  return true;
}
