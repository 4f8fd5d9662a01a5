// The Debug Adapter Protocol's framing on a pair of file descriptors: each
// message is "Content-Length: N" (and perhaps other headers), a blank line,
// then N bytes of JSON. A message that cannot be read is reported as such,
// and reading goes on with the next one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace qvsim {

class DapChannel {
 public:
  static constexpr size_t kMaxBody = 16u << 20;  // 16 MiB: more is refused (and skipped)

  DapChannel(int in, int out) : in_(in), out_(out) {}

  struct Message {
    std::optional<nlohmann::json> body;  // absent: unreadable, see error
    std::string error;
  };
  // The next message; nullopt at the end of the input.
  std::optional<Message> read();
  // Whether a message (or the end) can be read without waiting.
  bool ready();
  void write(const nlohmann::json& message);

 private:
  bool fill();  // more input into buffer_; false at the end
  int in_, out_;
  std::string buffer_;
  size_t used_ = 0;
  bool ended_ = false;
#if defined(_WIN32)
  // Windows cannot ask any kind of handle whether input waits: a thread
  // reads standard input into incoming_, and the session takes it from there.
  void start_reader();
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string incoming_;
  bool reader_started_ = false, reader_ended_ = false;
#endif
};

}  // namespace qvsim
