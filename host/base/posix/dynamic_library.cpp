// Loading a library on Linux: dlopen and dlsym.
#include "dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace qvloader {

std::optional<DynamicLibrary> DynamicLibrary::open(const std::string& path, std::string& error) {
  // RTLD_NOW resolves undefined functions here, so a missing one fails the load instead of a later
  // call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded afterwards.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = dlerror();
    error = why ? why : "cannot load " + path;
    return std::nullopt;
  }
  DynamicLibrary lib;
  lib.handle_ = h;
  return lib;
}

void* DynamicLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

void DynamicLibrary::close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

std::string executable_directory() {
  char path[PATH_MAX];
  // readlink adds no terminator; the string below is built from the length n.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string s(path, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

std::string library_file(const std::string& stem) { return stem + ".so"; }

std::string path_of_library_holding(const void* address) {
  Dl_info info{};
  // dladdr returns 0 on failure, not on success.
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

}  // namespace qvloader
