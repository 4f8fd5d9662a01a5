#include "body_reads.h"

#include <cstdio>
#include <fstream>
#include <regex>

namespace {

bool read_body(const std::string& file, std::map<std::string, std::vector<BodyElement>>& out) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "qvmapgen: cannot read the body %s\n", file.c_str());
    return false;
  }
  // The function's record ("(AiR* r," or "(InstanceData* d,") and, after it, its elements.
  static const std::regex kRecord(R"(\((\w+)\* ([rd]),)");
  static const std::regex kElement(R"(^\s*(op<[^>]*>|timer)\s*\(e, ([rd])->(\w+),(.*)$)");
  static const std::regex kField(R"(\b[rd]->(\w+(?:\.\w+)?))");
  std::vector<BodyElement>* body = nullptr;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (body == nullptr) {
      if (std::regex_search(line, m, kRecord)) body = &out[m[1]];
      continue;
    }
    if (!std::regex_match(line, m, kElement)) continue;
    BodyElement e{m[3], {}};
    const std::string rest = m[4];
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), kField); it != std::sregex_iterator(); ++it) {
      const std::string field = (*it)[1];
      bool seen = false;
      for (const std::string& r : e.reads) seen = seen || r == field;
      if (!seen) e.reads.push_back(field);
    }
    body->push_back(std::move(e));
  }
  if (body == nullptr) {
    std::fprintf(stderr, "qvmapgen: %s has no function over a record\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool read_bodies(const std::vector<std::string>& files, std::map<std::string, std::vector<BodyElement>>& out) {
  for (const std::string& f : files)
    if (!read_body(f, out)) return false;
  return true;
}
