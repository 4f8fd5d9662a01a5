// A request's fields, each read as the type it must have: a field that is
// missing, of another type or not one of the request's own is refused with
// a message that names it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qvsim::session {

// A request refused: its message, without the "session:N: " it is given.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Mistakes that already say where they are ("session:3: ...", or an
// included file's line), as the scenario language reports them.
struct Mistakes {
  std::vector<std::string> messages;
};

class Fields {
 public:
  // Refuses any field of request other than "id", "request" and allowed.
  Fields(const nlohmann::json& request, const std::string& kind, const std::vector<std::string>& allowed);

  bool has(const std::string& name) const { return request_.contains(name); }
  std::string text(const std::string& name) const;
  // One word of a scenario line: no space, no line break, no comment.
  std::string word(const std::string& name) const;
  // Text for the rest of a scenario line: no line break.
  std::string line(const std::string& name) const;
  uint64_t count(const std::string& name, uint64_t low, uint64_t high) const;
  bool flag(const std::string& name) const;
  std::vector<std::string> words(const std::string& name) const;
  // A value to write, as a scenario writes it: true -> TRUE, 2234, 50.125, "16#08".
  std::string value(const std::string& name) const;
  const nlohmann::json& raw(const std::string& name) const;

 private:
  const nlohmann::json& request_;
  std::string kind_;
};

// A single word, refused when it holds a space, a line break or starts a comment.
std::string one_word(const std::string& text, const std::string& what);

}  // namespace qvsim::session
