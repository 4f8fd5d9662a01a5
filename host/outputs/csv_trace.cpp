/*
 * Writes the chosen signals as CSV rows while the simulation runs. open writes the header and must
 * succeed before the first cycle ends, on_cycle_end adds a row, and close reports whether the data
 * was written. scenario_ holds the first column already quoted; a scenario's start and a restore
 * renew it.
 */
#include "csv_trace.h"

#include "scenario.h"
#include "values.h"

namespace qvsim {

std::string csv_field(const std::string& text) {
  // A carriage return is a line break to a CSV reader too.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string exact_seconds(int64_t time_ns) {
  const bool negative = time_ns < 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  const uint64_t whole = negative ? 0 - static_cast<uint64_t>(time_ns) : static_cast<uint64_t>(time_ns);
  char time[48];
  std::snprintf(time, sizeof time, "%s%llu.%09llu", negative ? "-" : "", static_cast<unsigned long long>(whole / kNsPerSecond),
                static_cast<unsigned long long>(whole % kNsPerSecond));
  // "8.100000000" becomes "8.1". The point stops the loop, so "10.000000000" becomes "10." and
  // then "10", keeping the zero of the whole part.
  std::string t = time;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

bool CsvTrace::open(const std::string& path, std::string& error) {
  path_ = path;
  to_stdout_ = path == "-";
  // Binary mode keeps the LF line ends as they are on Windows.
  file_ = to_stdout_ ? stdout : std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = "cannot write the trace " + path;
    return false;
  }
  std::string header = "scenario,time_s";
  for (const Variable* v : signals_) header += "," + csv_field(v->name);
  header += "\n";
  std::fputs(header.c_str(), file_);
  return true;
}

// Closes the file when close was not called; after close, file_ is null. Standard output is left
// open.
CsvTrace::~CsvTrace() {
  if (file_ && !to_stdout_) std::fclose(file_);
}

void CsvTrace::on_scenario_start(const Scenario& s) {
  scenario_path_ = s.path;
  segment_ = 1;
  scenario_ = csv_field(s.path);
}

void CsvTrace::on_restore(const Where&) {
  // Quoted anew from the plain path, so that the suffix falls inside the quotes. The first restore
  // gives segment 2.
  scenario_ = csv_field(scenario_path_ + " (segment " + std::to_string(++segment_) + ")");
}

void CsvTrace::on_cycle_end(const Where& w) {
  std::string row = scenario_;
  row += ",";
  row += exact_seconds(w.time_ns);
  for (const Variable* v : signals_) row += "," + format_number(module_.read(*v));
  row += "\n";
  std::fwrite(row.data(), 1, row.size(), file_);
}

void CsvTrace::mark_incomplete(const std::string& why) {
  if (file_) std::fprintf(file_, "# incomplete: %s\n", why.c_str());
}

bool CsvTrace::close(std::string& error) {
  if (file_ == nullptr) return true;
  // ferror also catches a row that failed to write earlier, which on_cycle_end does not check.
  const bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && (to_stdout_ || std::fclose(file_) == 0);
  file_ = nullptr;
  if (!ok) error = "could not write all of the trace " + path_;
  return ok;
}

}  // namespace qvsim
