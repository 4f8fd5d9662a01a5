// cov.json: the format "qvsim element coverage", version 2, written and read
// (version 1, of elements only, still read).
#include <nlohmann/json.hpp>

#include "coverage_report.h"
#include "mcdc.h"

namespace qvsim {

namespace {

using Json = nlohmann::ordered_json;
// The number coverage_json writes and the highest one parse_coverage_json accepts.
constexpr int kReportVersion = 2;

Json element_json(const CoveredElement& c) {
  Json e;
  e["instance"] = c.instance;
  e["field"] = c.field;
  e["code"] = c.code;
  Json outcomes = Json::object();
  // ordered_json keeps keys as inserted, so read_element gets the outcomes back in the same order.
  for (size_t k = 0; k < c.outcomes.size(); ++k) outcomes[c.outcomes[k]] = c.seen[k];
  e["outcomes"] = outcomes;
  return e;
}

Json evaluation_json(const CoveredDecision& d, uint32_t index) {
  const auto n = static_cast<uint32_t>(d.operands.size());
  // The bit above the operands is the result. With two operands, index 5 (binary 101) is first
  // TRUE, second FALSE, result TRUE.
  return Json{{"operands", operand_values(d, index)}, {"result", ((index >> n) & 1) != 0}, {"count", d.seen[index]}};
}

Json decision_json(const CoveredDecision& d) {
  Json j{{"instance", d.instance}, {"field", d.field}, {"code", d.code}, {"operator", d.op}};
  // Starting as arrays, lists that stay empty are written as [] and not as null.
  Json operands = Json::array(), seen = Json::array(), conditions = Json::array(), wrong = Json::array();
  for (const DecisionOperand& o : d.operands) operands.push_back({{"field", o.field}, {"negated", o.negated}});
  // Evaluations never seen are left out; read_decision starts from zeros, so nothing is lost.
  for (uint32_t i = 0; i < d.seen.size(); ++i)
    if (d.seen[i]) seen.push_back(evaluation_json(d, i));
  // The conditions must have been worked out beforehand, as Coverage::report does; this only
  // writes them.
  for (size_t k = 0; k < d.conditions.size(); ++k) {
    const ConditionCoverage& c = d.conditions[k];
    Json cj{{"field", d.operands[k].field}, {"unique_cause", c.unique_cause}, {"masking", c.masking}};
    // The missing pair is given only where unique cause has not been shown.
    if (!c.unique_cause) cj["needed"] = c.needed, cj["pairs_with"] = c.pairs_with;
    conditions.push_back(std::move(cj));
  }
  for (uint32_t i : mcdc_inconsistent(d)) wrong.push_back(evaluation_json(d, i));
  j["operands"] = std::move(operands);
  j["seen"] = std::move(seen);
  j["conditions"] = std::move(conditions);
  j["inconsistent"] = std::move(wrong);  // results the decision cannot give: the map or the program is wrong
  return j;
}

// A count: a whole number of zero or more (read as one, -1 would wrap to
// 2^64 - 1 and 0.5 would be cut to 0); false with the reason.
bool count_of(const Json& count, const std::string& what, uint64_t& out, std::string& error) {
  // The test goes by how the number was parsed, so 3.0 is refused too: it is read as floating
  // point.
  if (!count.is_number_unsigned()) {
    error = "not a coverage report: the count of " + what + " is " + count.dump() + ", not a whole number of zero or more";
    return false;
  }
  out = count.get<uint64_t>();
  return true;
}

// A missing key or a wrong type throws and is caught in parse_coverage_json; nullopt is returned
// here for a bad count.
std::optional<CoveredElement> read_element(const Json& e, std::string& error) {
  CoveredElement c{e.at("instance").get<std::string>(), e.at("field").get<std::string>(),
                   e.at("code").get<std::string>(), {}, {}};
  for (const auto& [name, count] : e.at("outcomes").items()) {
    c.outcomes.push_back(name);
    // The slot is added first so that count_of can write straight into it, and outcomes and seen
    // stay equally long.
    c.seen.emplace_back();
    if (!count_of(count, c.instance + " " + c.field + " " + name, c.seen.back(), error)) return std::nullopt;
  }
  return c;
}

// One seen evaluation into d.seen; false with the reason.
bool read_evaluation(const Json& s, CoveredDecision& d, std::string& error) {
  const auto values = s.at("operands").get<std::vector<bool>>();
  const size_t n = d.operands.size();
  // The index below takes one bit per operand, so a list of another length would point at the
  // wrong evaluation.
  if (values.size() != n) {
    error = "not a coverage report: an evaluation of " + d.field + " has " + std::to_string(values.size()) +
            " operand values, the decision " + std::to_string(n) + " operands";
    return false;
  }
  // With three operands a TRUE result starts at 8; first and third TRUE add 1 and 4, giving 13.
  // read_decision has limited n and sized d.seen by it, so the index stays inside.
  uint32_t index = s.at("result").get<bool>() ? 1u << n : 0;
  for (size_t k = 0; k < n; ++k) index |= static_cast<uint32_t>(values[k]) << k;
  uint64_t count = 0;
  if (!count_of(s.at("count"), "an evaluation of " + d.field, count, error)) return false;
  // Zero in d.seen means not given yet. A count of zero is refused because a repeat of that
  // evaluation could not be noticed.
  if (d.seen[index] != 0 || count == 0) {
    error = "not a coverage report: an evaluation of " + d.field + " is given twice, or with no count";
    return false;
  }
  d.seen[index] = count;
  return true;
}

std::optional<CoveredDecision> read_decision(const Json& j, std::string& error) {
  CoveredDecision d{j.at("instance").get<std::string>(), j.at("field").get<std::string>(),
                    j.at("code").get<std::string>(), j.at("operator").get<std::string>(), {}, {}, {}};
  // The message quotes at most 40 characters of the operator, however long the text in the file
  // is.
  if (d.op != "AND" && d.op != "OR") {
    error = "not a coverage report: the decision " + d.field + " has the operator '" + d.op.substr(0, 40) +
            "', not AND or OR";
    return std::nullopt;
  }
  for (const Json& o : j.at("operands")) d.operands.push_back({o.at("field").get<std::string>(), o.at("negated").get<bool>()});
  // Checked before the table is made, because its size doubles with every operand the file lists.
  if (d.operands.size() < 2 || d.operands.size() > kMostDecisionOperands) {
    error = "not a coverage report: the decision " + d.field + " has " + std::to_string(d.operands.size()) +
            " operands, not 2 to " + std::to_string(kMostDecisionOperands);
    return std::nullopt;
  }
  d.seen.assign(size_t{1} << (d.operands.size() + 1), 0);
  for (const Json& s : j.at("seen"))
    if (!read_evaluation(s, d, error)) return std::nullopt;
  // The file's own "conditions" and "inconsistent" are not read: the conditions are worked out
  // again from the counts, so an edited file cannot make the two disagree.
  d.conditions = mcdc_conditions(d);
  return d;
}

std::optional<CoverageReport> read_report(const Json& j, int version, std::string& error) {
  CoverageReport r;
  // Version 1 has no identity or scenarios, and these fields then stay empty.
  if (version >= 2) {
    const Json& m = j.at("module");
    r.program = m.at("program").get<std::string>();
    r.module_version = m.at("version").get<std::string>();
    r.module_sha256 = m.at("sha256").get<std::string>();
    r.scenarios = j.at("scenarios").get<std::vector<std::string>>();
  }
  for (const Json& e : j.at("elements")) {
    auto c = read_element(e, error);
    if (!c) return std::nullopt;
    r.elements.push_back(std::move(*c));
  }
  // The presence of the key, not its length, says that MC/DC was recorded; in a version 1 report
  // it is ignored.
  r.mcdc = version >= 2 && j.contains("decisions");
  if (r.mcdc)
    for (const Json& e : j.at("decisions")) {
      auto d = read_decision(e, error);
      if (!d) return std::nullopt;
      r.decisions.push_back(std::move(*d));
    }
  return r;
}

}  // namespace

std::string coverage_json(const CoverageReport& r) {
  Json j;
  j["format"] = "qvsim element coverage";
  j["version"] = kReportVersion;
  j["module"] = Json{{"program", r.program}, {"version", r.module_version}, {"sha256", r.module_sha256}};
  j["scenarios"] = r.scenarios;
  Json list = Json::array();
  for (const CoveredElement& c : r.elements) list.push_back(element_json(c));
  j["elements"] = std::move(list);
  // Written even when the list is empty, since read_report takes the key itself as the sign of
  // MC/DC.
  if (r.mcdc) {
    Json decisions = Json::array();
    for (const CoveredDecision& d : r.decisions) decisions.push_back(decision_json(d));
    j["decisions"] = std::move(decisions);
  }
  // Indented by one space per level. Strings have to be valid UTF-8, or dump throws.
  return j.dump(1) + "\n";
}

std::optional<CoverageReport> parse_coverage_json(const std::string& text, std::string& error) {
  // Syntax errors, missing keys and wrong types all throw types derived from json::exception, so
  // the readers can use at() and get() without tests of their own and the caller still gets a
  // reason.
  try {
    const Json j = Json::parse(text);
    // value() throws on anything but an object, hence the test before it. A version that is
    // missing or not a whole number becomes 0, which the range check refuses.
    const int version = j.is_object() && j.value("version", Json()).is_number_integer() ? j.value("version", 0) : 0;
    if (!j.is_object() || j.value("format", "") != "qvsim element coverage" || version < 1 || version > kReportVersion) {
      error = "not an element coverage report of this qvsim";
      return std::nullopt;
    }
    // Has to stay inside the try block, as the readers throw on malformed content.
    return read_report(j, version, error);
  } catch (const nlohmann::json::exception& x) {
    error = std::string("not a coverage report: ") + x.what();
    return std::nullopt;
  }
}

}  // namespace qvsim
