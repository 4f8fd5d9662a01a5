// Loading a library at run time, the platform's way (dlopen and dlsym, or
// LoadLibrary and GetProcAddress), behind one small interface, and the
// folder of the running program.
#pragma once

#include <optional>
#include <string>

namespace qvloader {

class DynamicLibrary {
 public:
  // Loads the library at path; its own dependencies are looked for beside
  // it first. On failure says why in error.
  static std::optional<DynamicLibrary> open(const std::string& path, std::string& error);
  void* symbol(const char* name) const;
  // Unloads it; symbols taken from it are void afterwards.
  void close();

 private:
  void* handle_ = nullptr;
};

// The folder of the running program, with no trailing separator.
std::string executable_directory();

// The path of the loaded library (or program) that holds address.
std::string path_of_library_holding(const void* address);

// The file name a platform gives a library: "qv32code" -> "qv32code.so" or "qv32code.dll".
std::string library_file(const std::string& stem);

}  // namespace qvloader
