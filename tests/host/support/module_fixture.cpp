/*
 * Loads the variable map and the module on first use, one copy each for the whole process, and
 * reads back captured output. Opening the module asks for the map first, so a bad map throws
 * before the module is touched.
 */
#include "module_fixture.h"

#include <cstdio>
#include <memory>

namespace qvtest {

std::string Captured::text() const {
  std::fflush(file_);
  const long size = std::ftell(file_);
  std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  std::rewind(file_);
  // Cut to the bytes really read, so a short read leaves no trailing zero bytes in the text.
  if (!out.empty()) out.resize(std::fread(out.data(), 1, out.size(), file_));
  std::fseek(file_, 0, SEEK_END);
  return out;
}

const qvsim::VariableMap& ModuleHost::map() {
  static const qvsim::VariableMap m = [] {
    std::string error;
    auto loaded = qvsim::VariableMap::load(QV_MAP_PATH, error);
    if (!loaded) throw std::runtime_error(error);
    return std::move(*loaded);
  }();
  return m;
}

qvsim::LoadedModule& ModuleHost::module() {
  static qvsim::LoadedModule m = [] {
    std::string error;
    auto loaded = qvsim::LoadedModule::open(QV_MODULE_PATH, map(), error);
    if (!loaded) throw std::runtime_error(error);
    return std::move(*loaded);
  }();
  return m;
}

const qvsim::Variable& ModuleHost::var(const std::string& name) const {
  const qvsim::Variable* v = map().find(name);
  // An unknown name throws, so callers can use the reference without a check.
  if (!v) throw std::runtime_error("no variable " + name);
  return *v;
}

std::string ModuleHost::file(const std::string& name, const std::string& text) const {
  const auto path = dir_ / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

}  // namespace qvtest
