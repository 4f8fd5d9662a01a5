// --trace: the chosen signals after every cycle as CSV (fields quoted as
// RFC 4180 says, lines ending in LF), written
// as the run goes, so memory does not grow with the run's length. Columns:
// scenario, time_s, then one per signal; a REAL is the shortest text that
// reads back to the same float, a BOOL 0 or 1, a TIME in seconds.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "events.h"
#include "loaded_module.h"

namespace qvsim {

class CsvTrace : public Listener {
 public:
  // Opens the file ("-" for standard output); false with a message when it
  // cannot be written.
  bool open(const std::string& path, std::string& error);
  CsvTrace(const LoadedModule& module, std::vector<const Variable*> signals)
      : module_(module), signals_(std::move(signals)) {}
  ~CsvTrace();

  void on_scenario_start(const Scenario& s) override;
  // After a restore time starts again: the rows go on under "PATH (segment N)".
  void on_restore(const Where& w) override;
  void on_cycle_end(const Where& w) override;
  // Ends the trace with a line that says it is incomplete, and why.
  void mark_incomplete(const std::string& why);
  // Flushes and closes; false with a message when the data did not reach the file.
  bool close(std::string& error);

 private:
  const LoadedModule& module_;
  std::vector<const Variable*> signals_;
  std::FILE* file_ = nullptr;
  bool to_stdout_ = false;
  std::string path_, scenario_, scenario_path_;
  unsigned segment_ = 1;
};

// A CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote,
// or a line break (LF or CR), with quotes doubled.
std::string csv_field(const std::string& text);

// Simulated time in seconds, exact: whole nanoseconds as the shortest
// decimal ("8.1", "0.000000001", "12").
std::string exact_seconds(int64_t time_ns);

}  // namespace qvsim
