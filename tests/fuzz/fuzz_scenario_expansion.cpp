// Fuzz target: how the scenario reader expands repeat and include. The
// input is up to four files, a.qvs to d.qvs, apart at lines "---"; a line
// "@N TEXT" stands for TEXT written N times (up to 2000), so that deep
// nesting and long fan-out are a few bytes away. The files are written to
// a folder of this process and a.qvs is read: whatever it says, the reader
// ends in bounded time and memory, with every refusal at a place, and an
// accepted scenario holds no more commands than its own lines and the
// limit on what repeat and include make.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_map.h"
#include "scenario.h"
#include "scenario_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvsim::VariableMap& map = qvfuzz::the_map();
  static const std::filesystem::path dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("qvsim_fuzz_expansion_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  std::vector<std::string> files(1);
  size_t own_lines = 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(in, line)) {
    if (line == "---") {
      if (files.size() == 4) break;
      files.emplace_back();
      continue;
    }
    size_t times = 1;
    if (line.size() > 1 && line[0] == '@') {
      size_t digits = 1;
      while (digits < line.size() && digits < 6 && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
      times = digits > 1 ? std::min<size_t>(std::stoul(line.substr(1, digits - 1)), 2000) : 1;
      line = line.substr(digits);
    }
    for (size_t k = 0; k < times; ++k) files.back() += line + "\n";
    if (files.size() == 1) own_lines += times;
  }
  for (size_t i = 0; i < 4; ++i) {
    std::ofstream out(dir / (std::string(1, static_cast<char>('a' + i)) + ".qvs"), std::ios::binary | std::ios::trunc);
    if (i < files.size()) out << files[i];
  }
  std::vector<std::string> errors;
  const auto s = qvsim::parse_scenario((dir / "a.qvs").string(), map, {}, errors);
  FUZZ_CHECK(s.has_value() == errors.empty(), "parsed %d with %zu errors", s.has_value(), errors.size());
  for (const std::string& e : errors) {
    FUZZ_CHECK(e.find(".qvs") != std::string::npos && e.find(':') != std::string::npos, "a message without a place: %s",
               e.c_str());
    FUZZ_CHECK(e.size() < 4000, "a message of %zu characters", e.size());
  }
  if (s)
    FUZZ_CHECK(s->commands.size() <= own_lines + qvsim::ExpansionLimits::kExpanded, "%zu commands from %zu lines",
               s->commands.size(), own_lines);
  return 0;
}
