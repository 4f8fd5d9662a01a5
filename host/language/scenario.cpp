/*
 * Turns a scenario's path or text into a Scenario, or into error messages and nullopt. The entry
 * points that check fully share parse_with, which has a FileReader fill the commands and then runs
 * the order check over them. read_scenario_text takes the reading step alone, for callers that
 * keep an OrderChecker between commands. Errors are appended to the caller's vector, so success is
 * judged by whether it grew during the call.
 */
#include "scenario.h"

#include <algorithm>
#include <cstdlib>

#include "scenario_reader.h"

namespace qvsim {

std::optional<Scenario> parse_scenario(const std::string& path, const VariableMap& map, const ParseOptions& options,
                                       std::vector<std::string>& errors) {
  return parse_scenario_text(path, nullptr, map, options, errors);
}

namespace {

// A non-null text is used as the content of path; otherwise the reader opens path itself, with
// texts at hand for the files it holds. Both may be null, which means reading from disk.
std::optional<Scenario> parse_with(const std::string& path, const std::string* text,
                                   const std::map<std::string, std::string>* texts, const VariableMap& map,
                                   const ParseOptions& options, std::vector<std::string>& errors,
                                   std::vector<std::string>* files_read) {
  Scenario s{path, {}, {}, {}};
  const size_t errors_before = errors.size();
  reading::FileReader reader(map, errors, s);
  reader.use_texts(texts);
  const bool ok = text ? reader.read_source(path, *text, {}, "", 0, s.commands)
                       : reader.read_file(path, {}, "", 0, s.commands);
  reading::check(s, map, options, errors);  // on what could be read, so that one run shows every mistake
  // Copied before the failure return below, so the caller gets the list for a scenario with
  // mistakes too.
  if (files_read) *files_read = s.files;
  // In the order of the files' lines: "path:line: ...".
  auto line_of = [](const std::string& e) {
    const size_t colon = e.find(':');
    return colon == std::string::npos ? 0L : std::strtol(e.c_str() + colon + 1, nullptr, 10);
  };
  // Starts at errors_before, so messages the caller already had stay where they are.
  std::stable_sort(errors.begin() + static_cast<long>(errors_before), errors.end(),
                   [&](const std::string& a, const std::string& b) {
                     const std::string fa = a.substr(0, a.find(':')), fb = b.substr(0, b.find(':'));
                     return fa == fb && line_of(a) < line_of(b);
                   });
  if (!ok || errors.size() != errors_before) return std::nullopt;
  return s;
}

}  // namespace

std::optional<Scenario> parse_scenario_text(const std::string& path, const std::string* text, const VariableMap& map,
                                            const ParseOptions& options, std::vector<std::string>& errors) {
  return parse_with(path, text, nullptr, map, options, errors, nullptr);
}

std::optional<Scenario> parse_scenario_texts(const std::string& path, const std::map<std::string, std::string>& texts,
                                             const VariableMap& map, const ParseOptions& options,
                                             std::vector<std::string>& errors, std::vector<std::string>* files_read) {
  return parse_with(path, nullptr, &texts, map, options, errors, files_read);
}

std::optional<Scenario> read_scenario_text(const std::string& path, const std::string& text, const VariableMap& map,
                                           std::vector<std::string>& errors) {
  Scenario s{path, {}, {}, {}};
  const size_t errors_before = errors.size();
  reading::FileReader reader(map, errors, s);
  // The count is compared as well as the reader's result, so an error told along the way refuses
  // the text even if reading went on to its end.
  if (!reader.read_source(path, text, {}, "", 0, s.commands) || errors.size() != errors_before) return std::nullopt;
  return s;
}

}  // namespace qvsim
