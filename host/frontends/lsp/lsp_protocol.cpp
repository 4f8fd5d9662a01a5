/*
 * Reads typed fields out of a request's params and throws a RequestError naming the field when one
 * is missing or unfit. The required readers share member for the lookup; optional_string does its
 * own, because absence is allowed there. LspServer::handle turns the error into the answer to a
 * request.
 */
#include "lsp_protocol.h"

namespace qvsim::lsp {

namespace {

const nlohmann::json& member(const nlohmann::json& params, const char* name) {
  if (!params.is_object()) throw RequestError{kInvalidParams, "the params must be an object"};
  const auto it = params.find(name);
  if (it == params.end()) throw RequestError{kInvalidParams, std::string("'") + name + "' is missing"};
  return *it;
}

}  // namespace

// The reference points into params and is valid only as long as params is.
const nlohmann::json& object_at(const nlohmann::json& params, const char* name) {
  const nlohmann::json& m = member(params, name);
  if (!m.is_object()) throw RequestError{kInvalidParams, std::string("'") + name + "' is not an object"};
  return m;
}

std::string string_at(const nlohmann::json& params, const char* name) {
  const nlohmann::json& m = member(params, name);
  if (!m.is_string()) throw RequestError{kInvalidParams, std::string("'") + name + "' is not a string"};
  return m.get<std::string>();
}

int64_t integer_at(const nlohmann::json& params, const char* name, int64_t low, int64_t high) {
  const nlohmann::json& m = member(params, name);
  const std::string range = " from " + std::to_string(low) + " to " + std::to_string(high);
  // Unsigned values come first because is_number_integer is true for them too. Comparing as
  // uint64_t keeps 2^63 from wrapping to a negative number, and the test of high keeps a negative
  // limit from turning into a huge one.
  if (m.is_number_unsigned()) {
    const uint64_t u = m.get<uint64_t>();
    if (high >= 0 && u <= static_cast<uint64_t>(high) && static_cast<int64_t>(u) >= low) return static_cast<int64_t>(u);
  } else if (m.is_number_integer()) {
    const int64_t v = m.get<int64_t>();
    if (v >= low && v <= high) return v;
  }
  throw RequestError{kInvalidParams, std::string("'") + name + "' is not a whole number" + range};
}

std::string optional_string(const nlohmann::json& params, const char* name, const std::string& fallback) {
  // Params that are no object count as an absent member here, while the readers above throw. A
  // member of another type still throws.
  if (!params.is_object()) return fallback;
  const auto it = params.find(name);
  if (it == params.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw RequestError{kInvalidParams, std::string("'") + name + "' is not a string"};
  return it->get<std::string>();
}

}  // namespace qvsim::lsp
