// A request's fields, read with their types checked. A field of the wrong
// type (a number where text belongs, a fraction where a count does, a
// count out of range) is refused by name with BadArgument, never converted;
// an absent field, or null, takes its default.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace qvsim::dap {

struct BadArgument : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

using json = nlohmann::json;

std::string text(const json& object, const char* key, const std::string& fallback = "");
bool flag(const json& object, const char* key, bool fallback);
// A whole number from lo to hi.
int64_t whole(const json& object, const char* key, int64_t fallback, int64_t lo, int64_t hi);
// An object or an array; absent: an empty one.
const json& object(const json& object, const char* key);
const json& array(const json& object, const char* key);

}  // namespace qvsim::dap
