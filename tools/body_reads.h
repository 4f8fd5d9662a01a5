// The fields each element of a body reads, from the body's own source: one
// line an element, `op<Code::X>(e, r->RESULT, [&] { ... r->A ... });` or
// `timer(e, r->TON, r->IN, r->PT);`, in execution order.
#pragma once

#include <map>
#include <string>
#include <vector>

struct BodyElement {
  std::string result;              // the field it writes (a timer: its record), as the body names it
  std::vector<std::string> reads;  // the fields it reads, in order of first use ("TON_WARN.Q", or "VALID_3.raw":
                                   // a member of a field's type, which the caller cuts back to the field)
  std::string source;              // the line as written, for what it computes
  std::string where;               // "blocks/oo2_r.cpp:9", for messages
};

// The elements of each body file, by the record type its function works on
// ("AiR", "InstanceData"); false, having said why on stderr, if a file cannot
// be read or names no record.
bool read_bodies(const std::vector<std::string>& files, std::map<std::string, std::vector<BodyElement>>& out);
