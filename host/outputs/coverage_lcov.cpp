#include "coverage_lcov.h"

#include <algorithm>
#include <map>

#include "coverage_lines.h"

namespace qvsim {

namespace {

// A field of a record is one line: a line break in a name would end it.
std::string one_line(std::string s) {
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
  return s;
}

// A file in a folder, joined with the separator the folder's path uses (a
// Windows path's backslash, else '/').
std::string in_folder(const std::string& folder, const std::string& name) {
  const bool ends = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  const char* separator = folder.find('/') == std::string::npos && folder.find('\\') != std::string::npos ? "\\" : "/";
  return folder + (ends ? "" : separator) + name;
}

bool add(uint64_t& sum, uint64_t n, const std::string& what, std::string& error) {
  if (n > UINT64_MAX - sum) {
    error = "the counts of " + what + " add up past 2^64 - 1";
    return false;
  }
  sum += n;
  return true;
}

// One listing's record.
struct Record {
  std::map<int, uint64_t> hits;  // by line, over the instances
  std::string branches;          // BRDA lines in line order
  size_t branch_count = 0, branches_taken = 0;
  uint64_t calls = 0;  // of the program body or the block type
};

// One line's BRDA entries for instance block.
void add_branches(const CoverageLine& l, size_t block, std::map<int, std::string>& by_line, Record& r) {
  const LineBranches b = branches_of(l);
  std::string& out = by_line[l.line];
  const std::string head = "BRDA:" + std::to_string(l.line) + "," + std::to_string(block) + ",";
  for (size_t k = 0; k < b.outcomes; ++k)
    out += head + std::to_string(k) + "," + std::to_string(l.element->seen[k]) + "\n";
  for (size_t k = 0; k < b.conditions; ++k)
    out += head + std::to_string(b.outcomes + k) + "," + (l.decision->conditions[k].unique_cause ? "1" : "0") + "\n";
  r.branch_count += b.total();
  r.branches_taken += b.covered();
}

bool fill(const CoverageListing& l, Record& r, std::string& error) {
  std::map<int, std::string> by_line;
  for (size_t block = 0; block < l.instances.size(); ++block) {
    const CoverageInstance& i = l.instances[block];
    uint64_t calls = 0;  // every element runs in every call: the most any ran
    for (const CoverageLine& line : i.lines) {
      if (!add(r.hits[line.line], line.hits, l.listing->name + " line " + std::to_string(line.line), error)) return false;
      calls = std::max(calls, line.hits);
      add_branches(line, block, by_line, r);
    }
    if (!add(r.calls, calls, l.listing->name + "'s calls", error)) return false;
  }
  for (const auto& [line, text] : by_line) r.branches += text;
  return true;
}

}  // namespace

std::optional<std::string> lcov_tracefile(const CoverageReport& report, const std::vector<Listing>& listings,
                                          const LcovSettings& settings, std::string& error) {
  const auto placed = coverage_by_listing(report, listings, error);
  if (!placed) return std::nullopt;
  std::string out;
  for (const CoverageListing& l : *placed) {
    Record r;
    if (!fill(l, r, error)) return std::nullopt;
    const std::string name = one_line(l.listing->name);
    out += "TN:" + one_line(settings.test_name) + "\n";
    out += "SF:" + one_line(in_folder(settings.folder, l.listing->file_name())) + "\n";
    out += "FN:1," + name + "\nFNDA:" + std::to_string(r.calls) + "," + name + "\nFNF:1\nFNH:" +
           (r.calls ? "1" : "0") + "\n";
    out += r.branches;
    out += "BRF:" + std::to_string(r.branch_count) + "\nBRH:" + std::to_string(r.branches_taken) + "\n";
    size_t hit = 0;
    for (const auto& [line, hits] : r.hits) {
      out += "DA:" + std::to_string(line) + "," + std::to_string(hits) + "\n";
      hit += hits ? 1 : 0;
    }
    out += "LF:" + std::to_string(r.hits.size()) + "\nLH:" + std::to_string(hit) + "\nend_of_record\n";
  }
  return out;
}

}  // namespace qvsim
