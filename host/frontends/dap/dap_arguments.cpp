/*
 * Reads request fields out of parsed JSON for the debug adapter. Each reader looks its field up
 * through one helper that yields a null pointer for a missing field, then returns the fallback,
 * throws by way of the shared refusal, or returns the value.
 */
#include "dap_arguments.h"

namespace qvsim::dap {

namespace {

// The field, or nullptr when it is absent or null.
const json* field(const json& o, const char* key) {
  // The library's find reports nothing found on an array or a string, so without this check such
  // arguments would read as all defaults.
  if (!o.is_object()) throw BadArgument("the arguments are not an object");
  const auto it = o.find(key);
  return it == o.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void refuse(const char* key, const char* what) {
  throw BadArgument(std::string("'") + key + "' is not " + what);
}

}  // namespace

std::string text(const json& o, const char* key, const std::string& fallback) {
  const json* f = field(o, key);
  if (!f) return fallback;
  if (!f->is_string()) refuse(key, "a string");
  return f->get<std::string>();
}

bool flag(const json& o, const char* key, bool fallback) {
  const json* f = field(o, key);
  if (!f) return fallback;
  if (!f->is_boolean()) refuse(key, "true or false");
  return f->get<bool>();
}

int64_t whole(const json& o, const char* key, int64_t fallback, int64_t lo, int64_t hi) {
  const json* f = field(o, key);
  if (!f) return fallback;
  const std::string range = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  if (f->is_number_unsigned()) {
    const uint64_t u = f->get<uint64_t>();
    // Compared before the cast, as the value may exceed int64_t. A negative hi is tested first:
    // cast to unsigned, -1 would become 2^64-1 and admit everything.
    if (hi < 0 || u > static_cast<uint64_t>(hi)) refuse(key, range.c_str());
    return static_cast<int64_t>(u);
  }
  if (!f->is_number_integer()) refuse(key, range.c_str());
  const int64_t v = f->get<int64_t>();
  if (v < lo || v > hi) refuse(key, range.c_str());
  return v;
}

const json& object(const json& o, const char* key) {
  // Static because a reference is returned; when the field is present the reference points into o,
  // which must then outlive it.
  static const json empty = json::object();
  const json* f = field(o, key);
  if (!f) return empty;
  if (!f->is_object()) refuse(key, "an object");
  return *f;
}

const json& array(const json& o, const char* key) {
  static const json empty = json::array();
  const json* f = field(o, key);
  if (!f) return empty;
  if (!f->is_array()) refuse(key, "an array");
  return *f;
}

}  // namespace qvsim::dap
