// The requirement tags of a scenario's lines: each check gets the ids of
// its line's tag and the file-level tags of its file and of the files that
// include it.
#include <algorithm>

#include "requirement_tag.h"
#include "scenario_reader.h"

namespace qvsim::reading {

namespace {

void add_once(std::vector<std::string>& to, const std::vector<std::string>& ids) {
  for (const std::string& id : ids)
    if (std::find(to.begin(), to.end(), id) == to.end()) to.push_back(id);
}

}  // namespace

bool FileReader::read_tag(const std::string& raw, Line& l, std::vector<std::string>& file_tags) {
  const RequirementTag tag = read_requirement_tag(raw);
  if (!tag.present) return true;
  if (!tag.error.empty()) {
    fail(l, tag.error);
    return false;
  }
  add_once(s_.requirements, tag.ids);
  if (tag.own_line) {
    add_once(file_tags, tag.ids);
  } else {
    l.tagged = true;
    l.verifies = tag.ids;
  }
  return true;
}

bool FileReader::tag_command(const Line& l, Command& c) {
  if (!c.is_check()) {
    if (!l.tagged) return true;
    fail(l, kTagPlaces);
    return false;
  }
  add_once(c.verifies, file_tags_);
  add_once(c.verifies, l.verifies);
  return true;
}

}  // namespace qvsim::reading
