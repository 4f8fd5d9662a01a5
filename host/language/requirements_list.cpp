// Reading a requirements list: CSV records or plain lines into ids and titles.
#include "requirements_list.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "requirement_tag.h"
#include "whole_file.h"

namespace qvsim {

namespace {

// Both readers below put at least one cell in a record, which lets parse_requirements_list take
// cells[0] without a size check.
struct Record {
  int line = 0;
  std::vector<std::string> cells;
};

std::string trimmed(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t\r\n") + 1 - from);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool skipped(const std::string& line) {
  const std::string t = trimmed(line);
  return t.empty() || t[0] == '#';
}

// The CSV records of a text (a quoted cell may hold commas, quotes written
// twice and line ends); false after telling an unclosed quote.
bool csv_records(const std::string& path, const std::string& text, std::vector<Record>& out,
                 std::vector<std::string>& errors) {
  int line = 1;
  for (size_t i = 0; i < text.size();) {
    const size_t eol = std::min(text.find('\n', i), text.size());
    // Tested just at the start of a record, so a blank line or a '#' line inside a quoted cell
    // stays part of that cell.
    if (skipped(text.substr(i, eol - i))) {
      i = eol + 1, ++line;
      continue;
    }
    Record r{line, {""}};
    // in_quotes holds between the opening and the closing quote; quoted stays true after the
    // closing one, until the next comma, so that blanks trailing the quotes can be dropped.
    bool quoted = false, in_quotes = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (in_quotes) {
        // A doubled quote stands for one: the cell "say ""go""" becomes say "go". The extra ++i
        // steps over the second quote, which would otherwise close the cell.
        if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') r.cells.back() += '"', ++i;
        else if (c == '"') in_quotes = false;
        else r.cells.back() += c, line += c == '\n';
      } else if (c == '"' && trimmed(r.cells.back()).empty()) {
        // A quote opens a quoted cell when nothing but blanks came before it, and those blanks are
        // discarded. In a"b the quote is an ordinary character.
        r.cells.back().clear(), quoted = in_quotes = true;
      } else if (c == ',') {
        r.cells.emplace_back(), quoted = false;
      } else if (c == '\n') {
        break;
      } else if (c != '\r' || quoted) {
        if (!(quoted && (c == ' ' || c == '\t' || c == '\r'))) r.cells.back() += c;
      }
    }
    // The loop ran to the end of the text inside quotes. The error names the line where the record
    // starts, as the missing quote may belong many lines above the end.
    if (in_quotes) {
      errors.push_back(path + ":" + std::to_string(r.line) + ": a quoted cell has no closing quote");
      return false;
    }
    // Steps past the newline that ended the record; at the end of the text i merely goes beyond
    // the size and ends the loop.
    ++i, ++line;
    out.push_back(std::move(r));
  }
  return true;
}

std::vector<Record> plain_records(const std::string& text) {
  std::vector<Record> out;
  int line = 0;
  // The line count advances in the loop header, so skipped lines are counted as well.
  for (size_t i = 0; i <= text.size(); ++line) {
    const size_t eol = std::min(text.find('\n', i), text.size());
    const std::string l = trimmed(text.substr(i, eol - i));
    i = eol + 1;
    if (skipped(l)) continue;
    // Without a blank in the line, gap is its length and the title comes out empty. "SR-12  Stops
    // at once" splits into "SR-12" and "Stops at once".
    const size_t gap = std::min(l.find_first_of(" \t"), l.size());
    out.push_back({line + 1, {l.substr(0, gap), trimmed(l.substr(gap))}});
  }
  return out;
}

bool is_csv(const std::string& path) {
  // The size test comes first because size() - 4 is unsigned and would wrap on a shorter path.
  return path.size() >= 4 && lower(path.substr(path.size() - 4)) == ".csv";
}

}  // namespace

// The pointer leads into items, so it holds as long as the list lives and items is not changed.
const Requirement* RequirementsList::find(const std::string& id) const {
  for (const Requirement& r : items)
    if (r.id == id) return &r;
  return nullptr;
}

std::optional<RequirementsList> parse_requirements_list(const std::string& path, const std::string& whole,
                                                        std::vector<std::string>& errors) {
  // Drops a UTF-8 byte order mark, which would otherwise stick to the first cell and make its id
  // malformed or hide the header.
  const std::string text = whole.rfind("\xEF\xBB\xBF", 0) == 0 ? whole.substr(3) : whole;
  std::vector<Record> records;
  const bool csv = is_csv(path);
  if (csv && !csv_records(path, text, records, errors)) return std::nullopt;
  if (!csv) records = plain_records(text);
  // The header is looked for in the first record kept, so comments and blank lines may stand above
  // it. Plain lists have no header: there "id" would be read as a requirement.
  if (csv && !records.empty()) {
    const std::string head = lower(trimmed(records.front().cells[0]));
    if (head == "id" || head == "requirement") records.erase(records.begin());
  }
  RequirementsList list{path, {}};
  std::map<std::string, int> seen;
  // The caller's vector may already hold errors; comparing with this count makes the result depend
  // on this list's own mistakes.
  const size_t errors_before = errors.size();
  for (const Record& r : records) {
    const std::string id = trimmed(r.cells[0]);
    const std::string where = path + ":" + std::to_string(r.line) + ": ";
    if (!is_requirement_id(id)) {
      errors.push_back(where + "'" + id.substr(0, 64) +
                       "' is not a requirement id (a letter, then letters, digits, '-', '_' or '.')");
    } else if (const auto [at, added] = seen.emplace(id, r.line); !added) {
      errors.push_back(where + id + " is listed twice (first at line " + std::to_string(at->second) + ")");
    } else {
      list.items.push_back({id, r.cells.size() > 1 ? trimmed(r.cells[1]) : "", r.line});
    }
  }
  // Told when nothing else was wrong, so that a list whose ids were all refused does not get this
  // message on top.
  if (errors.size() == errors_before && list.items.empty())
    errors.push_back(path + ":1: the requirements list names no requirement");
  if (errors.size() != errors_before) return std::nullopt;
  return list;
}

std::optional<RequirementsList> read_requirements_list(const std::string& path, std::vector<std::string>& errors) {
  const auto text = read_whole_file(path);
  if (!text) {
    errors.push_back(path + ": cannot read the requirements list");
    return std::nullopt;
  }
  return parse_requirements_list(path, *text, errors);
}

}  // namespace qvsim
