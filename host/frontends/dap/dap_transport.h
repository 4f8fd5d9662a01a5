// Where a debug adapter's bytes come from and go to: the process's standard
// input and output, or (for the tests and the fuzz target) text in memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fd_input.h"  // FdInput, from posix/ or windows/

namespace qvsim {

class DapTransport {
 public:
  virtual ~DapTransport() = default;
  // Up to size bytes into buffer, waiting until some come; 0 at the end of the input.
  virtual size_t read(char* buffer, size_t size) = 0;
  // Whether read() would return without waiting (with bytes, or at the end).
  virtual bool ready() = 0;
  // All of the bytes, or as many as the peer takes before it goes.
  virtual void write(const char* data, size_t size) = 0;
};

// A pair of file descriptors (standard input and output); the platform's
// files (posix/, windows/) define its members.
class FdTransport : public DapTransport {
 public:
  FdTransport(int in, int out) : in_{in}, out_(out) {}
  size_t read(char* buffer, size_t size) override;
  bool ready() override;
  void write(const char* data, size_t size) override;

 private:
  FdInput in_;  // the input descriptor and what the platform keeps to read it
  int out_;
};

// Input given as text in bursts, handed out at most chunk bytes per read (so
// that a message can arrive in pieces); what is written collects in
// output(). A burst stands for what a client sends at once: the next one
// comes when the adapter waits for it, as a client sends its next request
// once the adapter has stopped and answered; with patience, also once the
// adapter has looked that many times and found nothing (a client that
// sends while the run goes on).
class MemoryTransport : public DapTransport {
 public:
  explicit MemoryTransport(std::string input, size_t chunk = 65536) : MemoryTransport(std::vector<std::string>{std::move(input)}, chunk) {}
  explicit MemoryTransport(std::vector<std::string> bursts, size_t chunk = 65536, unsigned patience = 0)
      : bursts_(std::move(bursts)), chunk_(chunk == 0 ? 1 : chunk), patience_(patience) {}
  size_t read(char* buffer, size_t size) override;
  bool ready() override;
  void write(const char* data, size_t size) override { output_.append(data, size); }
  const std::string& output() const { return output_; }

 private:
  std::vector<std::string> bursts_;
  std::string output_;
  size_t burst_ = 0, at_ = 0, chunk_;
  unsigned patience_, looked_ = 0;  // times the adapter found nothing since the last burst came
};

}  // namespace qvsim
