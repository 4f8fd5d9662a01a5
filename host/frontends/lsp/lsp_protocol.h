// The JSON-RPC side of the language server: its error codes, the error a
// request is answered with, and the typed reading of a request's params
// (a field missing or of the wrong type is named in the answer).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace qvsim::lsp {

enum ErrorCode {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
};

struct RequestError {
  int code;
  std::string message;
};

// params.name as an object, a string or a whole number from low to high;
// a RequestError (InvalidParams) when it is missing or not one.
const nlohmann::json& object_at(const nlohmann::json& params, const char* name);
std::string string_at(const nlohmann::json& params, const char* name);
int64_t integer_at(const nlohmann::json& params, const char* name, int64_t low, int64_t high);
// The same for a member that may be absent (or null): fallback then.
std::string optional_string(const nlohmann::json& params, const char* name, const std::string& fallback = "");

}  // namespace qvsim::lsp
