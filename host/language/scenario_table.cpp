// The tables of play: a CSV file of times and host values, read and checked
// against the map.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "force_points.h"
#include "scenario_reader.h"
#include "whole_file.h"

namespace qvsim::reading {

std::shared_ptr<InputTable> FileReader::read_table(const Line& at, const std::string& path) {
  std::string text, why;
  if (!read_text(path, text, why)) {
    fail(at, path + ": " + why);
    return nullptr;
  }
  auto table = std::make_shared<InputTable>();
  table->path = path;
  std::istringstream in(without_bom(text));
  std::string raw;
  int number = 0;
  bool header = false, ok = true;
  auto cells = [](const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream r(row);
    while (std::getline(r, cell, ',')) {
      const size_t a = cell.find_first_not_of(" \t"), b = cell.find_last_not_of(" \t");
      out.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    if (!row.empty() && row.back() == ',') out.push_back("");
    return out;
  };
  auto bad = [&](const std::string& message) {
    note(path + ":" + std::to_string(number) + ": " + message + ", played from " + at.where() + at.origin);
    ok = false;
  };
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.find('\0') != std::string::npos) {
      bad("the line holds a NUL byte");
      continue;
    }
    if (raw.find_first_not_of(" \t") == std::string::npos || raw[raw.find_first_not_of(" \t")] == '#') continue;
    const auto f = cells(raw);
    if (!header) {
      header = true;
      if (f.size() < 2 || (f[0] != "time" && f[0] != "time_s")) {
        bad("the first line names the columns: time,NAME,NAME...");
        return nullptr;
      }
      for (size_t k = 1; k < f.size(); ++k) {
        const Variable* v = map_.find(f[k]);
        if (!v) bad(unknown_name(map_, f[k]));
        else if (v->role != Role::Host) bad(why_not_settable(map_, *v));
        table->columns.push_back(v);
      }
      if (!ok) return nullptr;
      continue;
    }
    if (f.size() != table->columns.size() + 1) {
      bad("expected " + std::to_string(table->columns.size() + 1) + " fields, found " + std::to_string(f.size()));
      continue;
    }
    // A time is a duration (1.5s) or plain seconds (1.5).
    auto t = parse_duration_ns(f[0]);
    if (!t && !f[0].empty() && std::isdigit(static_cast<unsigned char>(f[0].back()))) t = parse_duration_ns(f[0] + "s");
    if (!t) {
      bad(quoted(f[0]) + " is not a time (seconds, or a duration such as 1.5s)");
      continue;
    }
    if (!table->rows.empty() && *t < table->rows.back().time_ns) {
      bad("times must not go backwards");
      continue;
    }
    InputTable::Row row{*t, {}};
    for (size_t k = 0; k < table->columns.size(); ++k) {
      std::string error;
      const auto v = parse_value(f[k + 1], table->columns[k]->type, error);
      if (!v) {
        bad(error + " for " + table->columns[k]->name);
        break;
      }
      row.values.push_back(v->raw);
    }
    if (row.values.size() == table->columns.size()) table->rows.push_back(std::move(row));
  }
  if (ok && table->rows.empty()) bad("the table has no rows");
  return ok ? table : nullptr;
}

}  // namespace qvsim::reading
