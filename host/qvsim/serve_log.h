// qvsim serve --log: every write a Modbus client makes, as a scenario: a
// set line per written value (with its time, cycle and client as a comment)
// and the cycles between them as run lines, so that `qvsim run LOG` repeats
// the live run's inputs exactly. Written as it goes.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>

namespace qvsim {

class ServeLog {
 public:
  ~ServeLog() { close(); }
  bool open(const std::string& path, const std::string& header, std::string& error);
  void cycles(uint64_t n) { pending_ += n; }
  void write(const std::string& name, const std::string& value, int64_t time_ns, uint64_t cycle, const std::string& client);
  void note(const std::string& text);  // a comment line
  void write_cycles();                 // the cycles so far as a run line, now
  void close();
  bool is_open() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  uint64_t pending_ = 0;
};

}  // namespace qvsim
