// The tables of play: a CSV file of times and host values, read and checked
// against the map.
#include <cctype>
#include <sstream>

#include "force_points.h"
#include "scenario_reader.h"

namespace qvsim::reading {

namespace {

// The cells of a row, apart at its commas, each without the blanks around it.
std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream r(row);
  while (std::getline(r, cell, ',')) {
    const size_t a = cell.find_first_not_of(" \t"), b = cell.find_last_not_of(" \t");
    out.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
  }
  if (!row.empty() && row.back() == ',') out.push_back("");
  return out;
}

// One table file as it is read: the table so far, and its mistakes told at
// the file's own line and at the play line that names it.
class TableFile {
 public:
  TableFile(FileReader& reader, const VariableMap& map, const Line& at, const std::string& path)
      : reader_(reader), map_(map), at_(at), path_(path) {
    table_->path = path;
  }

  // The table of the file's text, or null when it has a mistake.
  std::shared_ptr<InputTable> read(const std::string& text) {
    std::istringstream in(without_bom(text));
    std::string raw;
    bool header = false;
    while (std::getline(in, raw)) {
      ++number_;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      if (raw.find('\0') != std::string::npos) {
        bad("the line holds a NUL byte");
        continue;
      }
      if (raw.find_first_not_of(" \t") == std::string::npos || raw[raw.find_first_not_of(" \t")] == '#') continue;
      const auto f = cells(raw);
      if (!header) {
        header = true;
        if (!read_header(f)) return nullptr;
        continue;
      }
      read_row(f);
    }
    if (ok_ && table_->rows.empty()) bad("the table has no rows");
    return ok_ ? table_ : nullptr;
  }

 private:
  void bad(const std::string& message) {
    reader_.note(path_ + ":" + std::to_string(number_) + ": " + message + ", played from " + at_.where() + at_.origin);
    ok_ = false;
  }

  // time,NAME,NAME...: the host inputs the table plays. False when the
  // reading ends here (a mistake in the header, or on a line before it).
  bool read_header(const std::vector<std::string>& f) {
    if (f.size() < 2 || (f[0] != "time" && f[0] != "time_s")) {
      bad("the first line names the columns: time,NAME,NAME...");
      return false;
    }
    for (size_t k = 1; k < f.size(); ++k) {
      const Variable* v = map_.find(f[k]);
      if (!v) bad(unknown_name(map_, f[k]));
      else if (v->role != Role::Host) bad(why_not_settable(map_, *v));
      table_->columns.push_back(v);
    }
    return ok_;
  }

  // A time and a value for each column; a row with a mistake is left out.
  void read_row(const std::vector<std::string>& f) {
    if (f.size() != table_->columns.size() + 1) {
      bad("expected " + std::to_string(table_->columns.size() + 1) + " fields, found " + std::to_string(f.size()));
      return;
    }
    // A time is a duration (1.5s) or plain seconds (1.5).
    auto t = parse_duration_ns(f[0]);
    if (!t && !f[0].empty() && std::isdigit(static_cast<unsigned char>(f[0].back()))) t = parse_duration_ns(f[0] + "s");
    if (!t) {
      bad(quoted(f[0]) + " is not a time (seconds, or a duration such as 1.5s)");
      return;
    }
    if (!table_->rows.empty() && *t < table_->rows.back().time_ns) {
      bad("times must not go backwards");
      return;
    }
    InputTable::Row row{*t, {}};
    for (size_t k = 0; k < table_->columns.size(); ++k) {
      std::string error;
      const auto v = parse_value(f[k + 1], table_->columns[k]->type, error);
      if (!v) {
        bad(error + " for " + table_->columns[k]->name);
        return;
      }
      row.values.push_back(v->raw);
    }
    table_->rows.push_back(std::move(row));
  }

  FileReader& reader_;
  const VariableMap& map_;
  const Line& at_;
  const std::string& path_;
  std::shared_ptr<InputTable> table_ = std::make_shared<InputTable>();
  int number_ = 0;
  bool ok_ = true;
};

}  // namespace

std::shared_ptr<InputTable> FileReader::read_table(const Line& at, const std::string& path) {
  std::string text, why;
  if (!read_text(path, text, why)) {
    fail(at, path + ": " + why);
    return nullptr;
  }
  return TableFile(*this, map_, at, path).read(text);
}

}  // namespace qvsim::reading
