#include "coverage.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

namespace qvsim {

namespace {

constexpr uint32_t kTimerCode = 861000, kSelByteCode = 816000, kSelRealCode = 831000, kDivRealCode = 849000;
constexpr int kReportVersion = 1;

}  // namespace

namespace {
// What decides an element that only runs (outcome 0), and a variable that
// does not lie inside the instance data, which reads as 0 as the data-access
// export leaves it (outcome 1).
constexpr uint8_t kRan = 1, kOutside = 0;
}  // namespace

Coverage::Coverage(const LoadedModule& module, const VariableMap& map)
    : by_offset_(map.data_size()), size_(static_cast<uint32_t>(by_offset_.size())) {
  const auto* data = static_cast<const uint8_t*>(module.entry()->instanceData);
  const uint32_t size = module.entry()->instanceSize;
  auto byte_of = [data, size](const Variable* v) {
    return v && v->size > 0 && v->offset < size && v->size <= size - v->offset ? data + v->offset : &kOutside;
  };
  std::vector<std::pair<uint32_t, Probe>> probes;
  for (const ElementInfo& el : map.elements()) {
    const Variable* result = map.at(el.offset);
    const BlockInstance* block = result ? map.block_of(*result) : nullptr;
    CoveredElement c{block ? block->name : "program", el.name, map.code_name(el.code), {}, {}};
    const std::string local = block ? el.name.substr(block->name.size() + 1) : el.name;
    Probe w{nullptr, &kRan, static_cast<int>(elements_.size()), false};
    const std::string selector = block ? map.selector(block->record, local) : "";
    const std::string divisor = block ? map.divisor(block->record, local) : "";
    if (el.code == kTimerCode && map.find(el.name + ".Q")) {
      w.decides = byte_of(map.find(el.name + ".Q"));
      c.outcomes = {"Q TRUE", "Q FALSE"};
    } else if (el.code == kSelByteCode && result) {
      w.decides = byte_of(result);
      c.outcomes = {"bit set", "bit clear"};
    } else if (el.code == kSelRealCode && !selector.empty() && map.find(block->name + "." + selector)) {
      w.decides = byte_of(map.find(block->name + "." + selector));
      c.outcomes = {selector + " TRUE branch", selector + " FALSE branch"};
    } else if (el.code == kDivRealCode && !divisor.empty()) {
      w.division = true;
      c.outcomes = {"divided", "zero divisor (" + divisor + ")"};
    } else if (result && result->type == VarType::Bool) {
      w.decides = byte_of(result);
      c.outcomes = {"TRUE", "FALSE"};
    } else {
      c.outcomes = {"ran"};
    }
    c.seen.assign(c.outcomes.size(), 0);
    if (el.offset < by_offset_.size()) probes.emplace_back(el.offset, w);
    elements_.push_back(std::move(c));
  }
  // elements_ is complete, and never grows again: its counts stay put.
  for (auto& [offset, probe] : probes) {
    probe.seen = elements_[probe.index].seen.data();
    by_offset_[offset] = probe;
  }
}

void Coverage::on_error(uint32_t, uint32_t, const Element* where) {
  if (!where || where->function || where->offset >= by_offset_.size()) return;
  zero_divisor_ = by_offset_[where->offset].index;
}

void Coverage::on_exit(const Element& e) {
  const int zero_divisor = zero_divisor_;
  zero_divisor_ = -1;
  if (e.function || e.offset >= size_) return;
  const Probe& p = by_offset_[e.offset];
  if (p.seen == nullptr) return;
  ++p.seen[p.division ? zero_divisor == p.index : *p.decides == 0];
}

bool Coverage::merge(const std::vector<CoveredElement>& other, std::string& error) {
  if (other.size() != elements_.size()) {
    error = "the reports cover different programs (" + std::to_string(other.size()) + " and " +
            std::to_string(elements_.size()) + " elements)";
    return false;
  }
  for (size_t i = 0; i < other.size(); ++i) {
    const CoveredElement& a = elements_[i];
    const CoveredElement& b = other[i];
    if (a.instance != b.instance || a.field != b.field || a.code != b.code || a.outcomes != b.outcomes) {
      error = "the reports cover different elements (" + a.field + " and " + b.field + ")";
      return false;
    }
  }
  for (size_t i = 0; i < other.size(); ++i)
    for (size_t k = 0; k < other[i].seen.size(); ++k)
      if (other[i].seen[k] > UINT64_MAX - elements_[i].seen[k]) {
        error = "the counts of " + other[i].instance + " " + other[i].field + " add up past 2^64 - 1";
        return false;
      }
  for (size_t i = 0; i < other.size(); ++i)
    for (size_t k = 0; k < other[i].seen.size(); ++k) elements_[i].seen[k] += other[i].seen[k];
  return true;
}

std::string Coverage::summary() const {
  struct Totals {
    size_t covered = 0, total = 0;
    std::vector<std::string> missing;
  };
  std::vector<std::string> order;
  std::map<std::string, Totals> by_instance;
  size_t covered = 0, total = 0;
  for (const CoveredElement& c : elements_) {
    if (!by_instance.count(c.instance)) order.push_back(c.instance);
    Totals& t = by_instance[c.instance];
    for (size_t k = 0; k < c.outcomes.size(); ++k) {
      ++t.total, ++total;
      if (c.seen[k]) ++t.covered, ++covered;
      else t.missing.push_back(c.field + " (" + c.code + "): " + c.outcomes[k]);
    }
  }
  char line[160];
  std::snprintf(line, sizeof line, "element coverage: %zu of %zu outcomes (%.1f %%)\n", covered, total,
                total ? 100.0 * static_cast<double>(covered) / static_cast<double>(total) : 0.0);
  std::string out = line;
  for (const std::string& name : order) {
    const Totals& t = by_instance.at(name);
    std::snprintf(line, sizeof line, "%-8s %4zu of %4zu outcomes\n", name.c_str(), t.covered, t.total);
    out += line;
    for (const std::string& m : t.missing) out += "    never seen: " + m + "\n";
  }
  return out;
}

std::string Coverage::json() const {
  nlohmann::ordered_json j;
  j["format"] = "qvsim element coverage";
  j["version"] = kReportVersion;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const CoveredElement& c : elements_) {
    nlohmann::ordered_json e;
    e["instance"] = c.instance;
    e["field"] = c.field;
    e["code"] = c.code;
    nlohmann::ordered_json outcomes = nlohmann::ordered_json::object();
    for (size_t k = 0; k < c.outcomes.size(); ++k) outcomes[c.outcomes[k]] = c.seen[k];
    e["outcomes"] = outcomes;
    list.push_back(std::move(e));
  }
  j["elements"] = std::move(list);
  return j.dump(1) + "\n";
}

std::optional<std::vector<CoveredElement>> Coverage::parse_json(const std::string& text, std::string& error) {
  try {
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(text);
    if (j.value("format", "") != "qvsim element coverage" || j.value("version", 0) != kReportVersion) {
      error = "not an element coverage report of this qvsim";
      return std::nullopt;
    }
    std::vector<CoveredElement> out;
    for (const auto& e : j.at("elements")) {
      CoveredElement c{e.at("instance").get<std::string>(), e.at("field").get<std::string>(),
                       e.at("code").get<std::string>(), {}, {}};
      for (const auto& [name, count] : e.at("outcomes").items()) {
        // A count is a whole number of zero or more: read as one, -1 would
        // wrap to 2^64 - 1 and 0.5 would be cut to 0.
        if (!count.is_number_unsigned()) {
          error = "not a coverage report: the count of " + c.instance + " " + c.field + " " + name + " is " +
                  count.dump() + ", not a whole number of zero or more";
          return std::nullopt;
        }
        c.outcomes.push_back(name);
        c.seen.push_back(count.get<uint64_t>());
      }
      out.push_back(std::move(c));
    }
    return out;
  } catch (const nlohmann::json::exception& x) {
    error = std::string("not a coverage report: ") + x.what();
    return std::nullopt;
  }
}

}  // namespace qvsim
