#include "dap_channel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "dap_json_writer.h"

namespace qvsim {

namespace {

constexpr std::string_view kLengthName = "content-length";

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool is_length_name(std::string_view name) {
  return name.size() == kLengthName.size() &&
         std::equal(name.begin(), name.end(), kLengthName.begin(), [](char a, char b) { return lower(a) == b; });
}

std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Where the next header block starts: a "Content-Length" (in any case) at or
// after from, but not the end of a longer name such as "X-Content-Length",
// nor a line of the block just refused (which ends at rejected_end).
size_t next_length_header(const std::string& s, size_t from, size_t rejected_end) {
  for (size_t i = from; i + kLengthName.size() <= s.size(); ++i) {
    if (lower(s[i]) != 'c' || !is_length_name(std::string_view(s).substr(i, kLengthName.size()))) continue;
    if (i > 0 && (s[i - 1] == '-' || (i < rejected_end && s[i - 1] == '\n'))) continue;
    return i;
  }
  return std::string::npos;
}

// The body's Content-Length, or why the headers give none.
std::optional<unsigned long long> content_length(std::string_view headers, std::string& error) {
  std::optional<unsigned long long> length;
  for (size_t at = 0; at <= headers.size();) {
    const size_t eol = std::min(headers.find("\r\n", at), headers.size());
    const std::string_view line = headers.substr(at, eol - at);
    at = eol + 2;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !is_length_name(trimmed(line.substr(0, colon)))) continue;
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string_view::npos) {
      error = "Content-Length '" + std::string(value.substr(0, 64)) + "' is not a number";
      return std::nullopt;
    }
    const unsigned long long n = std::stoull(std::string(value));
    if (length && *length != n) {
      error = "two Content-Length headers that differ";
      return std::nullopt;
    }
    length = n;
  }
  if (!length) error = "a message without Content-Length";
  return length;
}

// Whether JSON text nests arrays and objects deeper than limit (brackets
// inside strings do not count). Looked at before parsing: a deep document
// would cost stack in every copy and comparison of it.
bool nested_deeper(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

bool DapChannel::more(bool wait) {
  flush();  // what was written goes out before the adapter looks for more, and surely before it waits
  if (ended_ || (!wait && !transport_.ready())) return false;
  if (used_ > 0 && (used_ == buffer_.size() || used_ > (1u << 20))) {
    buffer_.erase(0, used_);
    rejected_end_ -= std::min(rejected_end_, used_);
    used_ = 0;
  }
  char chunk[65536];
  const size_t n = transport_.read(chunk, sizeof chunk);
  if (n == 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(chunk, n);
  return true;
}

std::optional<DapChannel::Message> DapChannel::next(bool wait) {
  for (;;) {
    if (skip_ > 0) {
      const size_t take = static_cast<size_t>(std::min<unsigned long long>(skip_, buffer_.size() - used_));
      used_ += take, skip_ -= take;
      if (skip_ > 0 && !more(wait)) return std::nullopt;
      continue;
    }
    if (resync_) {
      const size_t at = next_length_header(buffer_, used_, rejected_end_);
      if (at == std::string::npos) {
        // Keep what could be the start of the name (and the byte before it), drop the rest.
        used_ = std::max(used_, buffer_.size() - std::min(buffer_.size(), kLengthName.size()));
        if (!more(wait)) return std::nullopt;
        continue;
      }
      used_ = at;
      resync_ = false;
      rejected_end_ = 0;
    }
    const size_t end = buffer_.find("\r\n\r\n", used_);
    if ((end == std::string::npos ? buffer_.size() : end) - used_ > kMaxHeader) {
      resync_ = true;
      ++used_;
      return Message{std::nullopt, "a message header longer than 8 KiB"};
    }
    if (end == std::string::npos) {
      if (!more(wait)) return std::nullopt;
      continue;
    }
    std::string error;
    const auto length = content_length(std::string_view(buffer_).substr(used_, end - used_), error);
    if (!length) {
      // Where this block's body ends is unknown: the next block starts at the next Content-Length.
      resync_ = true;
      rejected_end_ = end;
      ++used_;
      return Message{std::nullopt, error};
    }
    if (*length > kMaxBody) {
      used_ = end + 4;
      skip_ = *length;
      return Message{std::nullopt, "a message of " + std::to_string(*length) + " bytes (at most " +
                                       std::to_string(kMaxBody) + " are read)"};
    }
    const size_t size = static_cast<size_t>(*length);
    if (buffer_.size() - (end + 4) < size) {
      if (!more(wait)) return std::nullopt;
      continue;  // the headers are read again when the whole body is here
    }
    const std::string_view text = std::string_view(buffer_).substr(end + 4, size);
    used_ = end + 4 + size;
    if (nested_deeper(text, kMaxDepth))
      return Message{std::nullopt, "a message nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    auto body = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (body.is_discarded()) return Message{std::nullopt, "a message that is not JSON"};
    if (!body.is_object()) return Message{std::nullopt, "a message that is not a JSON object"};
    return Message{std::move(body), ""};
  }
}

void DapChannel::write(const nlohmann::json& message) {
  JsonWriter(begin_message()).value(message);
  end_message();
}

void DapChannel::end_message() {
  char digits[24];
  out_ += "Content-Length: ";
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, body_.size()).ptr);
  out_ += "\r\n\r\n";
  out_ += body_;
}

void DapChannel::flush() {
  if (out_.empty()) return;
  transport_.write(out_.data(), out_.size());
  out_.clear();
}

}  // namespace qvsim
