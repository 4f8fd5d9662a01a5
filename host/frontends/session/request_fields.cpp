/*
 * Checks a JSON request before its contents are used as scenario text or numbers. The Fields
 * constructor checks only the names; each reader then fetches its value through raw and checks the
 * type, throwing Refused on a mismatch. Readers that yield single words share one_word, so the
 * same rule holds for a field, a list item and a textual value.
 */
#include "request_fields.h"

#include <algorithm>

namespace qvsim::session {

namespace {

std::string allowed_list(const std::vector<std::string>& allowed) {
  std::string out;
  for (const std::string& a : allowed) out += (out.empty() ? "" : ", ") + a;
  return out.empty() ? "none" : out;
}

bool has_control(const std::string& text) {
  // Tabs and other control characters pass; only line breaks and NUL count here.
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
}

}  // namespace

std::string one_word(const std::string& text, const std::string& what) {
  if (text.empty()) throw Refused(what + " is empty");
  // NUL needs its own search, because the character list is a C string and would end at it.
  if (text.find_first_of(" \t\n\r\v\f") != std::string::npos || text.find('\0') != std::string::npos)
    throw Refused(what + " must be one word, without spaces or line breaks");
  // Only a leading # is refused, so a value such as 16#08 passes.
  if (text[0] == '#') throw Refused(what + " must not start with #, which begins a comment");
  return text;
}

// Keeps a reference to the request, which must outlive this object.
Fields::Fields(const nlohmann::json& request, const std::string& kind, const std::vector<std::string>& allowed)
    : request_(request), kind_(kind) {
  for (const auto& [key, value] : request.items()) {
    (void)value;
    if (key == "id" || key == "request") continue;
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
      throw Refused("unknown field \"" + key + "\" for " + kind_ + " (its fields: " + allowed_list(allowed) + ")");
  }
}

const nlohmann::json& Fields::raw(const std::string& name) const {
  // Checked before at(), whose own exception would not be a Refused and would not name the
  // request.
  if (!request_.contains(name)) throw Refused(kind_ + " needs the field \"" + name + "\"");
  return request_.at(name);
}

std::string Fields::text(const std::string& name) const {
  const nlohmann::json& v = raw(name);
  if (!v.is_string()) throw Refused("\"" + name + "\" of " + kind_ + " must be a string, not " + v.type_name());
  return v.get<std::string>();
}

std::string Fields::word(const std::string& name) const { return one_word(text(name), "\"" + name + "\""); }

std::string Fields::line(const std::string& name) const {
  std::string t = text(name);
  if (has_control(t)) throw Refused("\"" + name + "\" of " + kind_ + " must be one line");
  return t;
}

uint64_t Fields::count(const std::string& name, uint64_t low, uint64_t high) const {
  const nlohmann::json& v = raw(name);
  // The sign is tested before the conversion to uint64_t, which would turn -1 into
  // 18446744073709551615. A number written as 2.0 is a float to the JSON library and is refused.
  if (!v.is_number_integer() || (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() < 0) ||
      v.get<uint64_t>() < low || v.get<uint64_t>() > high)
    throw Refused("\"" + name + "\" of " + kind_ + " must be a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high));
  return v.get<uint64_t>();
}

bool Fields::flag(const std::string& name) const {
  const nlohmann::json& v = raw(name);
  if (!v.is_boolean()) throw Refused("\"" + name + "\" of " + kind_ + " must be true or false, not " + v.type_name());
  return v.get<bool>();
}

// An empty list is accepted and gives no words; one bad item refuses the whole list.
std::vector<std::string> Fields::words(const std::string& name) const {
  const nlohmann::json& v = raw(name);
  if (!v.is_array()) throw Refused("\"" + name + "\" of " + kind_ + " must be a list of names");
  std::vector<std::string> out;
  for (const nlohmann::json& item : v) {
    if (!item.is_string()) throw Refused("\"" + name + "\" of " + kind_ + " must be a list of names (strings)");
    out.push_back(one_word(item.get<std::string>(), "a name in \"" + name + "\""));
  }
  return out;
}

std::string Fields::value(const std::string& name) const {
  const nlohmann::json& v = raw(name);
  if (v.is_boolean()) return v.get<bool>() ? "TRUE" : "FALSE";
  // Unsigned must come first, since is_number_integer is true for unsigned numbers too, and one
  // above the int64_t range would come out negative.
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_float()) return v.dump();  // the shortest text that reads back to the same number
  if (v.is_string()) return one_word(v.get<std::string>(), "\"" + name + "\"");
  throw Refused("\"" + name + "\" of " + kind_ + " must be a value (a number, true or false, or its text), not " +
                v.type_name());
}

}  // namespace qvsim::session
