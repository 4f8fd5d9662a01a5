/*
 * Scenarios are added before the run, which registers each tagged check with its number of copies
 * and remembers which command belongs to which check. Check events then raise the passed or failed
 * count of that check. Verdicts are not stored: rows() works them out from the counts on each
 * call, and the summary and the suite properties are both built from it, so they agree for the
 * same state.
 */
#include "requirements_matrix.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "scenario.h"

namespace qvsim {

const char* verdict_word(Verdict v) {
  switch (v) {
    case Verdict::Verified: return "verified";
    case Verdict::Failed: return "failed";
    case Verdict::NotReached: return "not reached";
    case Verdict::Untested: return "untested";
  }
  return "untested";
}

// One failure decides the result even when other runs are missing. With 3 runs, 2 passed and none
// failed, it is "not reached".
const char* RequirementsMatrix::Check::result() const {
  if (failed) return "failed";
  return passed == runs ? "passed" : "not reached";
}

void RequirementsMatrix::add_scenario(const Scenario& s) {
  const size_t index = paths_.size();
  paths_.push_back(s.path);
  for (const std::string& id : s.requirements)
    if (std::find(named_.begin(), named_.end(), id) == named_.end()) named_.push_back(id);
  // A repeat's copies of a line are one check, run as many times; an
  // include's copies with other parameters are checks of their own.
  std::map<std::tuple<std::string, int, std::string>, size_t> by_line;
  for (const Command& c : s.commands) {
    if (!c.is_check() || c.verifies.empty()) continue;
    // The index is taken before the push below, so a new key points at the check about to be
    // added. by_line is local to the call, so the same line in two scenarios gives two checks.
    const auto [at, added] = by_line.emplace(std::make_tuple(c.file, c.line, c.text), checks_.size());
    if (added) checks_.push_back({index, c.file, c.line, c.text, c.verifies, 0, 0, 0});
    ++checks_[at->second].runs;
    // Commands are known by their address, so the scenario must stay alive and its commands
    // unmoved until the run's events are in.
    check_of_[&c] = at->second;
  }
}

void RequirementsMatrix::on_check(const CheckEvent& e) {
  // Events without a command, and those of checks that verify nothing, have no entry and are
  // ignored.
  const auto at = e.command ? check_of_.find(e.command) : check_of_.end();
  if (at == check_of_.end()) return;
  Check& c = checks_[at->second];
  // Never more results than runs: a check reports once each time it runs.
  if (c.passed + c.failed < c.runs) ++(e.passed ? c.passed : c.failed);
}

std::vector<RequirementsMatrix::Row> RequirementsMatrix::rows() const {
  std::vector<Row> out;
  std::map<std::string, size_t> index;
  // Finds or adds the row of an id, so duplicates share one and the order of first calls is the
  // order of the output. The reference is good only until another row is added.
  auto row_of = [&](const std::string& id) -> Row& {
    const auto [at, added] = index.emplace(id, out.size());
    if (added) {
      const Requirement* listed = list_ ? list_->find(id) : nullptr;
      out.push_back({id, listed ? listed->title : "", listed != nullptr, Verdict::Untested, {}});
    }
    return out[at->second];
  };
  if (list_)
    for (const Requirement& r : list_->items) row_of(r.id);
  for (const std::string& id : named_) row_of(id);
  for (size_t k = 0; k < checks_.size(); ++k)
    for (const std::string& id : checks_[k].verifies) row_of(id).checks.push_back(k);
  for (Row& r : out) {
    // all_passed starts false without checks; otherwise a requirement nothing verifies would count
    // as verified.
    bool failed = false, all_passed = !r.checks.empty();
    for (size_t k : r.checks) {
      failed = failed || checks_[k].failed > 0;
      all_passed = all_passed && checks_[k].passed == checks_[k].runs;
    }
    // A failure outranks missing runs. Two checks with 2 of 2 and 1 of 2 runs passed, and none
    // failed, give NotReached.
    r.verdict = failed ? Verdict::Failed
                : all_passed ? Verdict::Verified
                : r.checks.empty() ? Verdict::Untested
                                   : Verdict::NotReached;
  }
  return out;
}

std::string RequirementsMatrix::summary() const {
  const auto all = rows();
  auto ids_of = [&](auto wanted) {
    size_t n = 0;
    std::string ids;
    for (const Row& r : all)
      if (wanted(r)) ids += (n++ ? ", " : "") + r.id;
    return std::make_pair(n, ids);
  };
  std::string out = "requirements:";
  const Verdict shown[] = {Verdict::Verified, Verdict::Failed, Verdict::Untested, Verdict::NotReached};
  for (Verdict v : shown) {
    const auto [n, ids] = ids_of([v](const Row& r) { return r.verdict == v; });
    // Only the not reached count is dropped at zero; the other three are printed even then.
    if (v == Verdict::NotReached && n == 0) continue;
    out += std::string(v == Verdict::Verified ? " " : ", ") + std::to_string(n) + " " + verdict_word(v);
    if (n && v != Verdict::Verified) out += " (" + ids + ")";
  }
  if (list_) {
    const auto [n, ids] = ids_of([](const Row& r) { return !r.listed; });
    if (n) out += "; " + std::to_string(n) + " not in the requirements list (" + ids + ")";
  }
  return out;
}

RequirementsMatrix::Properties RequirementsMatrix::suite_properties() const {
  Properties out;
  for (const Row& r : rows())
    if (r.verdict != Verdict::Verified) out.emplace_back(std::string(verdict_word(r.verdict)) + " requirement", r.id);
  return out;
}

}  // namespace qvsim
