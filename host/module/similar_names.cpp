// Suggesting names for a misspelt one: the map's names within two edits of
// it, the nearest first, and the message that offers them.
#include <algorithm>

#include "text.h"
#include "variable_map.h"

namespace qvsim {

namespace {

size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> VariableMap::similar(const std::string& name) const {
  // Every name of the map is short; one far longer than the longest is no
  // misspelling, and comparing it would only cost time.
  constexpr size_t kLongestCompared = 64;
  std::vector<std::pair<size_t, std::string>> scored;
  if (name.size() > kLongestCompared) return {};
  const std::string u = upper(name);
  for (const Variable& v : variables_) {
    if (v.name.size() + 2 < u.size() || u.size() + 2 < v.name.size()) continue;
    const size_t d = edit_distance(u, upper(v.name));
    if (d <= 2) scored.push_back({d, v.name});
  }
  std::sort(scored.begin(), scored.end());
  if (!scored.empty() && scored.front().first == 0) scored.resize(1);  // the same name in another case
  std::vector<std::string> out;
  for (size_t i = 0; i < scored.size() && i < 3; ++i) out.push_back(scored[i].second);
  return out;
}

std::string unknown_name(const VariableMap& map, const std::string& name) {
  constexpr size_t kEchoed = 64;
  const std::string shown = name.size() > kEchoed ? name.substr(0, kEchoed) + "..." : name;
  std::string message = "unknown name '" + shown + "'";
  const auto near = map.similar(name);
  if (!near.empty()) {
    message += " (did you mean";
    for (size_t i = 0; i < near.size(); ++i) message += (i ? ", " : " ") + near[i];
    message += "?)";
  }
  return message;
}

}  // namespace qvsim
