// qvsim serve --log: every write a Modbus client makes, as a scenario: a
// set line per changed value (with its time, cycle and client as a comment)
// and the cycles between them as one run line, so that `qvsim run LOG`
// repeats the live run's inputs exactly. Written as it goes; a write that
// the file refuses (a full disk) is reported, and nothing more is written.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>

namespace qvsim {

class ServeLog {
 public:
  ~ServeLog() { close(); }
  bool open(const std::string& path, const std::string& header, std::string& error);
  // A stream opened elsewhere (the log owns it from here).
  bool attach(std::FILE* file, const std::string& name, const std::string& header, std::string& error);
  void cycles(uint64_t n) { pending_ += n; }
  // The lines go out on flush (or close); each returns false once the file
  // has refused something.
  bool write(const std::string& name, const std::string& value, int64_t time_ns, uint64_t cycle, const std::string& client);
  bool note(const std::string& text);  // a comment line
  bool write_cycles();                 // the cycles so far as a run line
  bool flush();
  bool close();
  bool is_open() const { return file_ != nullptr; }
  uint64_t commands() const { return commands_; }  // written so far
  const std::string& error() const { return error_; }

 private:
  bool put(int written);  // false (and the reason kept) when the file refused

  std::FILE* file_ = nullptr;
  std::string name_, error_;
  uint64_t pending_ = 0, commands_ = 0;
};

}  // namespace qvsim
