// What FdTransport keeps to read its input on Windows, which cannot ask any
// kind of handle whether input waits: the descriptor, which a thread reads
// into pending, and read() takes it from there.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace qvsim {

struct FdInput {
  explicit FdInput(int descriptor) : fd(descriptor) {}

  int fd;

  // The reader thread holds at most this much that the adapter has not taken yet.
  static constexpr size_t kMaxPending = 1u << 20;

  std::mutex mutex;
  std::condition_variable arrived, taken;
  std::string pending;
  bool reader_started = false, reader_ended = false;
};

}  // namespace qvsim
