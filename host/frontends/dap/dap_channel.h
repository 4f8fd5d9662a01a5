// The Debug Adapter Protocol's framing over a transport: each message is
// "Content-Length: N" (and perhaps other headers, the names in any case), a
// blank line, then N bytes of JSON. A message that cannot be read is
// reported as such, and reading goes on with the next one: after a header
// block without a usable length, at the next Content-Length header.
#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "dap_transport.h"

namespace qvsim {

class DapChannel {
 public:
  static constexpr size_t kMaxBody = 16u << 20;   // 16 MiB: more is refused (and skipped, not kept)
  static constexpr size_t kMaxHeader = 8192;      // a header block longer than this is refused
  static constexpr int kMaxDepth = 64;            // arrays and objects nested deeper are refused

  explicit DapChannel(DapTransport& transport) : transport_(transport) {}
  // Standard input and output (or any pair of file descriptors).
  DapChannel(int in, int out) : owned_(std::make_unique<FdTransport>(in, out)), transport_(*owned_) {}

  struct Message {
    std::optional<nlohmann::json> body;  // an object; absent: unreadable, see error
    std::string error;
  };
  // The next message, waiting for the whole of it; nullopt at the end of the input.
  std::optional<Message> read() { return next(true); }
  // The next message if the whole of it is here, without waiting; nullopt
  // when it is not (yet): ended() then says whether the input has ended.
  std::optional<Message> read_ready() { return next(false); }
  bool ended() const { return ended_; }
  // Messages written are kept until the adapter waits for input (a read
  // that waits, or a look with read_ready), or until flush: a response and
  // the event that follows it go in one write.
  void write(const nlohmann::json& message);
  // A message written as JSON text in place: begin_message gives the
  // (emptied) text to write it into, end_message frames it.
  std::string& begin_message() {
    body_.clear();
    return body_;
  }
  void end_message();
  void flush();
  ~DapChannel() { flush(); }

 private:
  std::optional<Message> next(bool wait);
  bool more(bool wait);  // more input into buffer_; false when none comes (now, or at all)

  std::unique_ptr<DapTransport> owned_;
  DapTransport& transport_;
  std::string buffer_;
  std::string out_;  // written, not yet sent
  std::string body_;  // the message being written
  size_t used_ = 0;
  bool ended_ = false;
  bool resync_ = false;          // after a header block without a usable length
  size_t rejected_end_ = 0;      // where that block ended in buffer_
  unsigned long long skip_ = 0;  // bytes of a refused body still to drop
};

}  // namespace qvsim
