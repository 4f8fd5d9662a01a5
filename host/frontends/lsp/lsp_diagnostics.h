// The diagnostics of an open document: the mistakes the scenario reader
// finds in it (and in what it includes), read as qvsim run reads the file,
// with the same messages, each given a range on its line.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lsp_workspace.h"

namespace qvsim::lsp {

struct Diagnostic {
  size_t line = 0;            // from 0
  size_t begin = 0, end = 0;  // columns (UTF-16 code units)
  std::string message;
  // A mistake in an included file, shown on the include line: where it lies.
  std::string related_path;
  size_t related_line = 0;
  bool operator==(const Diagnostic& o) const {
    return line == o.line && begin == o.begin && end == o.end && message == o.message &&
           related_path == o.related_path && related_line == o.related_line;
  }
};

// By the path of the file they lie in: a mistake in an included file lies
// in that file (its message as qvsim run gives it after "file:line: ") and
// on the document's include line (the whole line qvsim run prints).
using Diagnostics = std::map<std::string, std::vector<Diagnostic>>;
// read, if given, gets the normal paths of the files the document names.
Diagnostics diagnose(const Workspace& w, const Document& d, std::set<std::string>* read = nullptr);

// Where a message of the reader is: "file:line: rest" (line 0 when there
// is none: "file: cannot read the file").
struct Place {
  std::string file;
  size_t line = 0;
  std::string rest;
};
Place place_of(const std::string& error);

// The bytes of a line that a mistake is about: the word it names, or the
// line's words.
std::pair<size_t, size_t> range_of(std::string_view line, const std::string& message);

}  // namespace qvsim::lsp
