// Text bound for a UTF-8 output (the HTML report, JUnit XML, the run record,
// the SVG chart) comes from files and scenarios that may hold other bytes: a
// Latin-1 file name or echo text. Such bytes are written as U+FFFD, and when
// the process ends one line on standard error says so, naming each word that
// held them with its bad bytes as \xNN ("Pr\xFCfung.qvs"); an output is never
// left unwritten or malformed.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "text.h"

namespace qvsim {

// The length in bytes of the well-formed UTF-8 sequence at text[i] (no
// overlong forms, surrogates or code points beyond U+10FFFF), or 0.
size_t utf8_sequence_at(std::string_view text, size_t i);

// Whether text is well-formed UTF-8 (every sequence as above).
bool is_utf8(std::string_view text);

// The text with each byte that is not part of a well-formed sequence
// replaced by U+FFFD; the words it was done in are named at the end.
std::string utf8_text(const std::string& text);

// Text for an XML or HTML file: bad bytes replaced as above, then escaped.
inline std::string xml_text(const std::string& text) { return xml_escape(utf8_text(text)); }

// Every string in a JSON document (keys included) as utf8_text makes it.
template <class Json>
void utf8_strings(Json& j) {
  if (j.is_string()) {
    auto& s = j.template get_ref<typename Json::string_t&>();
    if (!is_utf8(s)) s = utf8_text(s);
  } else if (j.is_array()) {
    for (auto& e : j) utf8_strings(e);
  } else if (j.is_object()) {
    Json repaired = Json::object();
    bool keys = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
      utf8_strings(it.value());
      keys |= !is_utf8(it.key());
    }
    if (!keys) return;
    for (auto it = j.begin(); it != j.end(); ++it) repaired[utf8_text(it.key())] = std::move(it.value());
    j = std::move(repaired);
  }
}

}  // namespace qvsim
