/*
 * Gives test cases a variable map and a module that are loaded on first use and then shared by the
 * whole process, and runs scenario texts on them. A text is written to the case's folder, parsed
 * against the map and, if that succeeds, run with a console report that prints into a capture
 * file. Parse errors come back in the HostRun, while a map, module or variable that cannot be had
 * throws.
 */
#include "host_fixture.h"

#include <cstdio>
#include <memory>

namespace qvtest {

std::string Captured::text() const {
  // The write position serves as the size, so it has to stand at the end of the file. The seek
  // after the read puts it back there, so that later output is appended and a second call still
  // returns everything.
  std::fflush(file_);
  const long size = std::ftell(file_);
  std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  std::rewind(file_);
  if (!out.empty()) out.resize(std::fread(out.data(), 1, out.size(), file_));
  std::fseek(file_, 0, SEEK_END);
  return out;
}

std::string HostRun::errors_text() const {
  std::string out;
  for (const std::string& e : errors) out += e + "\n";
  return out;
}

const qvsim::VariableMap& Host::map() {
  // A throw leaves the static uninitialised, so the next call tries the load again.
  static const qvsim::VariableMap m = [] {
    std::string error;
    auto loaded = qvsim::VariableMap::load(QV_MAP_PATH, error);
    if (!loaded) throw std::runtime_error(error);
    return std::move(*loaded);
  }();
  return m;
}

qvsim::LoadedModule& Host::module() {
  static qvsim::LoadedModule m = [] {
    std::string error;
    auto loaded = qvsim::LoadedModule::open(QV_MODULE_PATH, map(), error);
    if (!loaded) throw std::runtime_error(error);
    return std::move(*loaded);
  }();
  return m;
}

const qvsim::Variable& Host::var(const std::string& name) const {
  const qvsim::Variable* v = map().find(name);
  if (!v) throw std::runtime_error("no variable " + name);
  return *v;
}

std::string Host::file(const std::string& name, const std::string& text) const {
  const auto path = dir_ / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

HostRun Host::parse(const std::string& text, int64_t period_ns) const {
  HostRun r;
  const std::string path = file("scenario.qvs", text);
  qvsim::ParseOptions options{period_ns};
  auto s = qvsim::parse_scenario(path, map(), options, r.errors);
  r.parsed = s.has_value();
  return r;
}

HostRun Host::run(const std::string& text, int64_t period_ns, std::vector<qvsim::Listener*> extra) const {
  HostRun r;
  const std::string path = file("scenario.qvs", text);
  qvsim::ParseOptions options{period_ns};
  auto s = qvsim::parse_scenario(path, map(), options, r.errors);
  r.parsed = s.has_value();
  if (!s) return r;
  // Declared outside the block so that the FILE* outlives the report printing to it; report,
  // runner and dispatcher are gone before the text is read.
  Captured out(dir_ / "output.txt");
  {
    qvsim::Dispatcher dispatcher(module());
    qvsim::Runner runner(module(), map(), dispatcher, {period_ns, 0, false});
    qvsim::ConsoleReport console(out.file());
    for (qvsim::Listener* l : extra) dispatcher.subscribe(l);
    dispatcher.subscribe(&console);
    r.result = runner.run(*s);
  }
  r.output = out.text();
  return r;
}

}  // namespace qvtest
