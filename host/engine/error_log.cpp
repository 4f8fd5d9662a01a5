/*
 * Counts error reports in two maps, one for the whole scenario and one that each check empties, so
 * that a check does not disturb the totals in the summary.
 */
#include "error_log.h"

#include "text.h"

namespace qvsim {

void ErrorLog::on_error(uint32_t error, uint32_t, const Element* where) {
  ++total_[error];
  ++since_check_[error];
  // Reports without an element are counted but leave the place open for a later one that has it.
  if (where && !first_where_.count(error)) {
    const Variable* v = map_.at(where->offset);
    first_where_[error] = v ? v->name : hex_offset(where->offset);
  }
}

// With a number given, the other numbers keep their counts for a later check.
uint32_t ErrorLog::take_since_check(std::optional<uint32_t> number) {
  uint32_t n = 0;
  for (const auto& [error, count] : since_check_)
    if (!number || *number == error) n += count;
  if (number) since_check_.erase(*number);
  else since_check_.clear();
  return n;
}

std::string ErrorLog::summary() const {
  std::string out;
  for (const auto& [error, count] : total_) {
    out += (out.empty() ? "" : ", ") + std::to_string(error) + (error == 140 ? " (REAL division by zero)" : "") +
           " x" + std::to_string(count);
    const auto it = first_where_.find(error);
    if (it != first_where_.end()) out += ", first in " + it->second;
  }
  return out;
}

}  // namespace qvsim
