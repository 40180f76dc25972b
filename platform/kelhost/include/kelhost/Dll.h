#pragma once
// Loading shared libraries at run time (dlopen/dlsym). A bare file name goes through the loader's search.
#include <string>

namespace kel {
namespace framework {

using DllHandle = void*;

// The library's handle, or null with `error` set to a readable reason. Symbols are bound at once and kept
// local to the library. Thread-safe.
DllHandle DllOpen(const std::string& path, std::string& error);
// The symbol's address, or null with `error` (when given) set. Thread-safe.
void* DllSymbol(DllHandle handle, const std::string& name, std::string* error = nullptr);
// Drops one reference; 0 on success, -1 (with `error`) otherwise.
int DllClose(DllHandle handle, std::string* error = nullptr);

}  // namespace framework
}  // namespace kel
