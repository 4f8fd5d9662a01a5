#include "utf8_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <vector>

namespace qvsim {

size_t utf8_sequence_at(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b == 0xE0) n = 3, lo = 0xA0;
  else if (b >= 0xE1 && b <= 0xEC) n = 3;
  else if (b == 0xED) n = 3, hi = 0x9F;  // no surrogates
  else if (b >= 0xEE && b <= 0xEF) n = 3;
  else if (b == 0xF0) n = 4, lo = 0x90;
  else if (b >= 0xF1 && b <= 0xF3) n = 4;
  else if (b == 0xF4) n = 4, hi = 0x8F;  // nothing beyond U+10FFFF
  else return 0;
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

bool is_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8_sequence_at(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

namespace {

// The words that held bad bytes, said once, when the process ends: the
// outputs are written by then, and one line names them all.
class Repairs {
 public:
  void add(const std::string& word) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (std::find(words_.begin(), words_.end(), word) == words_.end()) words_.push_back(word);
  }
  ~Repairs() {
    if (words_.empty()) return;
    std::string named;
    for (size_t k = 0; k < words_.size() && k < kNamed; ++k) named += (k ? ", \"" : "\"") + words_[k] + "\"";
    if (words_.size() > kNamed) named += " and " + std::to_string(words_.size() - kNamed) + " more";
    std::fprintf(stderr, "qvsim: text that is not UTF-8 is written with U+FFFD for each bad byte (in the report, JUnit, record, chart): %s\n",
                 named.c_str());
  }

 private:
  static constexpr size_t kNamed = 10;
  std::mutex lock_;
  std::vector<std::string> words_;  // with their bad bytes as \xNN
};

// A name's characters: a word ends at a space, a colon, a quote...
bool in_word(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || c == '.' || c == '_' || c == '-' || c == '/' || c == '\\';
}

Repairs& repairs() {
  static Repairs r;
  return r;
}

}  // namespace

std::string utf8_text(const std::string& text) {
  if (is_utf8(text)) return text;
  std::string out;
  out.reserve(text.size() + 8);
  std::string word;  // the word being copied, bad bytes shown
  bool bad = false;
  for (size_t i = 0;; ) {
    if (i == text.size() || !in_word(text[i])) {
      if (bad) repairs().add(word);
      word.clear();
      bad = false;
      if (i == text.size()) break;
      out += text[i++];
      continue;
    }
    const size_t n = utf8_sequence_at(text, i);
    if (n == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i]));
      word += hex;
      bad = true;
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      word.append(text, i, n);
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace qvsim
