// The requirements matrix as JSON (--traceability), and the results a -j
// worker hands back for its scenario.
#include <nlohmann/json.hpp>

#include "requirements_matrix.h"
#include "utf8_text.h"

namespace qvsim {

namespace {

constexpr const char* kFormat = "qvsim traceability";
constexpr const char* kPartFormat = "qvsim traceability part";

}  // namespace

nlohmann::ordered_json RequirementsMatrix::json(const RunIdentity& run) const {
  using json = nlohmann::ordered_json;
  // Built in an ordered_json so that keys come out in insertion order; the order of the
  // initializers here is the order in the output.
  json requirements = json::array();
  json summary = json::object();
  // Each verdict starts at 0, so one that no requirement has still appears in the summary, and in
  // this fixed order.
  for (Verdict v : {Verdict::Verified, Verdict::Failed, Verdict::NotReached, Verdict::Untested})
    summary[verdict_word(v)] = 0;
  size_t unlisted = 0;
  for (const Row& r : rows()) {
    summary[verdict_word(r.verdict)] = summary[verdict_word(r.verdict)].get<size_t>() + 1;
    // In the order a reader wants them: the id and verdict first.
    unlisted += list_ && !r.listed;
    json checks = json::array();
    for (size_t k : r.checks) {
      const Check& c = checks_[k];
      checks.push_back({{"scenario", paths_[c.scenario]}, {"file", c.file}, {"line", c.line}, {"command", c.text},
                        {"result", c.result()}, {"runs", c.runs}, {"passed", c.passed}, {"failed", c.failed},
                        {"not_reached", c.not_reached()}});
    }
    // "listed" is null when no list was given, which keeps that case apart from false, an id the
    // given list lacks.
    requirements.push_back({{"id", r.id}, {"title", r.title}, {"listed", list_ ? json(r.listed) : json(nullptr)},
                            {"verdict", verdict_word(r.verdict)}, {"checks", std::move(checks)}});
  }
  summary["not in the requirements list"] = unlisted;
  json out = {{"format", kFormat},
              {"version", 1},
              {"run",
               {{"command_line", run.command_line}, {"shard", run.shard}, {"program", run.program},
                {"module_version", run.module_version}, {"module", run.module_path},
                {"module_sha256", run.module_sha256}, {"map", run.map_path}, {"qvsim_version", run.qvsim_version},
                {"started", run.started}, {"host", run.host}}},
              {"requirements_list", list_ ? json(list_->path) : json(nullptr)},
              {"scenarios", paths_},
              {"summary", std::move(summary)},
              {"requirements", std::move(requirements)}};
  // Done last, on the finished object, so that paths, command texts and titles are all covered. By
  // default nlohmann's dump throws on a string that is not valid UTF-8.
  utf8_strings(out);
  return out;
}

// The checks in the order the scenario holds them, by line: the parent's
// matrix of the same scenario holds them in that order too (file names,
// which need not be UTF-8, stay out of the JSON).
nlohmann::json RequirementsMatrix::part() const {
  nlohmann::json checks = nlohmann::json::array();
  for (const Check& c : checks_) checks.push_back({{"line", c.line}, {"passed", c.passed}, {"failed", c.failed}});
  return {{"format", kPartFormat}, {"version", 1}, {"checks", std::move(checks)}};
}

// Pairs the worker's checks with this scenario's by position, so both sides must have read the
// same scenario. The general error is set first for the plain false returns, replaced where more
// can be said, and cleared only on success.
bool RequirementsMatrix::merge_part(size_t scenario, const nlohmann::json& part, std::string& error) {
  error = "a worker's traceability results are missing or damaged";
  if (!part.is_object() || part.value("format", "") != kPartFormat || !part.contains("checks") ||
      !part["checks"].is_array())
    return false;
  // The pointers into checks_ stay valid because nothing is added to it during the merge.
  std::vector<Check*> mine;
  for (Check& c : checks_)
    if (c.scenario == scenario) mine.push_back(&c);
  const auto& given = part["checks"];
  // Equal counts are needed before pairing by index, or given[k] could run past its end or leave
  // checks without a result.
  if (given.size() != mine.size()) {
    error = "a worker's traceability results name " + std::to_string(given.size()) + " checks, the scenario has " +
            std::to_string(mine.size());
    return false;
  }
  for (size_t k = 0; k < mine.size(); ++k) {
    const auto& p = given[k];
    const bool whole = p.is_object() && p.contains("line") && p.contains("passed") && p.contains("failed") &&
                       p["line"].is_number_integer() && p["passed"].is_number_unsigned() &&
                       p["failed"].is_number_unsigned();
    // The line number confirms that position k means the same check on both sides.
    if (!whole || p["line"] != mine[k]->line) return false;
    const uint64_t passed = p["passed"], failed = p["failed"];
    // Keeps not_reached(), an unsigned runs - passed - failed, from wrapping. With 3 runs, 2
    // passed and 1 failed is accepted, 2 and 2 is refused.
    if (passed + failed > mine[k]->runs) {
      error = "a worker reports more results than " + mine[k]->file + ":" + std::to_string(mine[k]->line) + " has runs";
      return false;
    }
    // The counts are replaced, not added to, so merging the same part again gives the same result.
    mine[k]->passed = passed, mine[k]->failed = failed;
  }
  error.clear();
  return true;
}

}  // namespace qvsim
