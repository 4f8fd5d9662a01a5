/*
 * Turns a byte stream into messages and back. read() finds the header end in buffer_, takes the
 * length, waits for that many bytes and parses them; fill() brings more input whenever too little
 * is there. The bytes before used_ are consumed, those after it still wait, and both read() and
 * ready() rely on that split. On Windows a detached thread does the blocking reads and hands the
 * bytes over under mutex_; elsewhere fill() reads the descriptor itself.
 */
#include "dap_channel.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>

#include <thread>
#define QV_READ _read
#define QV_WRITE _write
#else
#include <poll.h>
#include <unistd.h>
#define QV_READ ::read
#define QV_WRITE ::write
#endif

namespace qvsim {

#if defined(_WIN32)
// Safe to call repeatedly: the first call starts the thread. The thread takes the lock after its
// read returns, so a session that asks ready() is not held up by a read that waits.
void DapChannel::start_reader() {
  if (reader_started_) return;
  reader_started_ = true;
  std::thread([this] {
    char chunk[65536];
    for (;;) {
      const auto n = QV_READ(in_, chunk, sizeof chunk);
      std::lock_guard<std::mutex> lock(mutex_);
      if (n <= 0) {
        reader_ended_ = true;
        arrived_.notify_all();
        return;
      }
      incoming_.append(chunk, static_cast<size_t>(n));
      arrived_.notify_all();
    }
  }).detach();  // a read of standard input cannot be interrupted; the process's end ends it
}
#endif

bool DapChannel::fill() {
  if (ended_) return false;
  // Erasing moves the unread bytes to the front and resets used_, so a position in buffer_ found
  // before a fill() no longer holds after it.
  if (used_ > 0 && (used_ == buffer_.size() || used_ > (1u << 20))) buffer_.erase(0, used_), used_ = 0;
#if defined(_WIN32)
  start_reader();
  std::unique_lock<std::mutex> lock(mutex_);
  arrived_.wait(lock, [this] { return !incoming_.empty() || reader_ended_; });
  if (incoming_.empty()) {
    ended_ = true;
    return false;
  }
  buffer_ += incoming_;
  incoming_.clear();
  return true;
#else
  char chunk[65536];
  for (;;) {
    const auto n = QV_READ(in_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    ended_ = true;
    return false;
  }
#endif
}

bool DapChannel::ready() {
  // Buffered bytes are looked at first, since one read can bring several messages and the
  // descriptor knows nothing of those already taken.
  if (used_ < buffer_.size() || ended_) return true;
#if defined(_WIN32)
  start_reader();
  std::lock_guard<std::mutex> lock(mutex_);
  return !incoming_.empty() || reader_ended_;
#else
  pollfd p{in_, POLLIN, 0};
  // A closed input also makes poll return above zero, so the end counts as ready and read() gets
  // to report it.
  return ::poll(&p, 1, 0) > 0;
#endif
}

std::optional<DapChannel::Message> DapChannel::read() {
  // Headers up to a blank line.
  size_t end;
  while ((end = buffer_.find("\r\n\r\n", used_)) == std::string::npos) {
    if (buffer_.size() - used_ > 8192) {  // no header is this long: drop what came
      used_ = buffer_.size();
      return Message{std::nullopt, "a message header longer than 8 KiB"};
    }
    if (!fill()) return std::nullopt;
  }
  const std::string headers = buffer_.substr(used_, end - used_);
  used_ = end + 4;
  std::optional<unsigned long long> length;
  size_t at = 0;
  while (at <= headers.size()) {
    const size_t eol = std::min(headers.find("\r\n", at), headers.size());
    const std::string line = headers.substr(at, eol - at);
    at = eol + 2;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.substr(0, colon) != "Content-Length") continue;
    const std::string value = line.substr(line.find_first_not_of(' ', colon + 1) == std::string::npos
                                              ? line.size()
                                              : line.find_first_not_of(' ', colon + 1));
    // Nineteen digits at most keep the value below 2^64 (about 1.8e19), so std::stoull cannot
    // overflow.
    if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string::npos)
      return Message{std::nullopt, "Content-Length '" + value + "' is not a number"};
    length = std::stoull(value);
  }
  if (!length) return Message{std::nullopt, "a message without Content-Length"};
  if (*length > kMaxBody) {
    // Skip the body the client announced, without keeping it.
    unsigned long long left = *length;
    // Takes what is buffered, then refills; fill() drops the used bytes, so a huge body does not
    // pile up in memory.
    while (left > 0) {
      if (used_ == buffer_.size() && !fill()) break;
      const size_t take = static_cast<size_t>(std::min<unsigned long long>(left, buffer_.size() - used_));
      used_ += take, left -= take;
    }
    return Message{std::nullopt, "a message of " + std::to_string(*length) + " bytes (at most " +
                                     std::to_string(kMaxBody) + " are read)"};
  }
  while (buffer_.size() - used_ < *length)
    if (!fill()) return std::nullopt;
  auto body = nlohmann::json::parse(buffer_.begin() + static_cast<std::ptrdiff_t>(used_),
                                    buffer_.begin() + static_cast<std::ptrdiff_t>(used_ + *length), nullptr, false);
  // Done before the JSON is judged, so that a bad body is passed over and the next header is
  // found.
  used_ += *length;
  if (body.is_discarded()) return Message{std::nullopt, "a message that is not JSON"};
  if (!body.is_object()) return Message{std::nullopt, "a message that is not a JSON object"};
  return Message{std::move(body), ""};
}

void DapChannel::write(const nlohmann::json& message) {
  // Invalid UTF-8 is replaced, where the default handler would throw. The length below counts
  // bytes, as the framing demands.
  const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  size_t done = 0;
  while (done < frame.size()) {
    const auto n = QV_WRITE(out_, frame.data() + done, static_cast<unsigned>(frame.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client has gone
    done += static_cast<size_t>(n);
  }
}

}  // namespace qvsim
