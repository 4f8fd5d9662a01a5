// The module and its map as the host's tests see them: loaded once per
// process (the module keeps its state in static data), a folder of each
// case's own, and a FILE* whose text can be read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <string>

#include "loaded_module.h"
#include "variable_map.h"
#include "whole_file.h"

namespace qvtest {

// A file's whole text as it was written (empty when there is none).
inline std::string slurp(const std::string& path) { return qvsim::read_whole_file(path).value_or(""); }

// A FILE* whose text can be read back: what an output printed. A named file
// in the case's own folder (tmpfile() is not to be relied on under Wine).
class Captured {
 public:
  explicit Captured(const std::filesystem::path& path) : file_(std::fopen(path.string().c_str(), "w+b")) {
    if (file_ == nullptr) throw std::runtime_error("cannot open " + path.string());
  }
  ~Captured() { std::fclose(file_); }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  std::FILE* file() const { return file_; }
  std::string text() const;

 private:
  std::FILE* file_;
};

class ModuleHost : public ::testing::Test {
 protected:
  static const qvsim::VariableMap& map();
  static qvsim::LoadedModule& module();
  const qvsim::Variable& var(const std::string& name) const;
  qvsim::Value value(const std::string& name) const { return module().read(var(name)); }

  // Writes a file into the test's own folder and returns its path.
  std::string file(const std::string& name, const std::string& text) const;

  // A folder of the case's own: tests run in parallel processes.
  std::filesystem::path dir_ = std::filesystem::path(::testing::TempDir()) /
                               ("qvsim_" + std::to_string(::getpid()) + "_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
};

}  // namespace qvtest
