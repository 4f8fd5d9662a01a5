// A requirements list (--requirements FILE): the ids a campaign must
// verify, each with an optional title. A file ending in ".csv" is CSV
// (RFC 4180 quoting; the first column the id, the second the title, any
// further ones ignored; an optional header row whose first cell is "id" or
// "requirement"); any other file holds plain lines, an id and then, after
// whitespace, its title. In both, lines starting with '#' and blank lines
// are skipped; a duplicate or malformed id is refused at its line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qvsim {

struct Requirement {
  std::string id, title;
  int line = 0;  // where the list names it
};

struct RequirementsList {
  std::string path;
  std::vector<Requirement> items;  // in the list's order
  const Requirement* find(const std::string& id) const;
};

// Reads the list from a file, or from its text (path naming it); every
// mistake as "path:line: message" into errors, and nullopt after any.
std::optional<RequirementsList> read_requirements_list(const std::string& path, std::vector<std::string>& errors);
std::optional<RequirementsList> parse_requirements_list(const std::string& path, const std::string& text,
                                                        std::vector<std::string>& errors);

}  // namespace qvsim
