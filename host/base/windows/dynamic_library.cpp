// Loading a library on Windows: LoadLibrary and GetProcAddress.
#include "dynamic_library.h"

#include <windows.h>

namespace qvloader {

std::optional<DynamicLibrary> DynamicLibrary::open(const std::string& path, std::string& error) {
  // With LOAD_WITH_ALTERED_SEARCH_PATH the DLL's own folder is searched for
  // its dependencies; it wants a full path with backslashes.
  std::string windows_path = path;
  for (char& c : windows_path)
    if (c == '/') c = '\\';
  char full[MAX_PATH];
  // The result is absolute, as the altered search path needs. When the buffer is too small, the
  // call returns the size it wants instead of the length written, so the test below catches both
  // that and 0.
  const DWORD n = GetFullPathNameA(windows_path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) {
    error = "cannot resolve the path " + path;
    return std::nullopt;
  }
  HMODULE h = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (h == nullptr) {
    error = "cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
    return std::nullopt;
  }
  DynamicLibrary lib;
  lib.handle_ = reinterpret_cast<void*>(h);
  return lib;
}

void* DynamicLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  // Clearing the handle makes a second close do nothing.
  handle_ = nullptr;
}

std::string executable_directory() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path too long for the buffer is cut and n equals the buffer size, so a truncated path is not
  // used.
  if (n == 0 || n >= sizeof path) return ".";
  std::string s(path, n);
  // Cuts at the last separator of either kind: "C:\qv\run.exe" gives "C:\qv".
  return s.substr(0, s.find_last_of("\\/"));
}

std::string library_file(const std::string& stem) { return stem + ".dll"; }

std::string path_of_library_holding(const void* address) {
  HMODULE module = nullptr;
  // The first flag makes the call take the argument as an address inside the module, not as a
  // name. The second leaves the reference count alone, so no FreeLibrary is owed here.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &module))
    return {};
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, path, sizeof path);
  return n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
}

}  // namespace qvloader
