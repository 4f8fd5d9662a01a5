// JSON text written straight into a string, for the adapter's outgoing
// messages: no document is built first. Members are written in the order
// given (the adapter gives them in name order, as its parsed documents
// print them). Strings are escaped as JSON requires and kept as UTF-8; a
// string that is not valid UTF-8 is written as the JSON library writes it
// (each bad byte shown as U+FFFD), so both ways give the same text.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qvsim {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }
  // An object's member name, written as it stands (a name of the adapter's
  // own: ASCII with nothing to escape); its value is the next thing written.
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
  JsonWriter& value(int64_t n);
  JsonWriter& value(uint64_t n);
  JsonWriter& value(int n) { return value(static_cast<int64_t>(n)); }
  JsonWriter& value(bool b);
  JsonWriter& null();
  // A value written before as JSON text (by a JsonWriter), copied as it stands.
  JsonWriter& raw(std::string_view text) {
    separate();
    out_ += text;
    return *this;
  }
  // A document as the JSON library prints it.
  JsonWriter& value(const nlohmann::json& document);

 private:
  JsonWriter& open(char c);
  JsonWriter& close(char c);
  void separate();  // a comma before a value that is not the first of its container

  std::string& out_;
  bool first_ = true;  // nothing written yet in the innermost container
};

}  // namespace qvsim
