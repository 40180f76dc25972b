#include "kelhost/Dll.h"

#include <dlfcn.h>

#include <mutex>

namespace kel {
namespace framework {

namespace {
// dlerror() is per thread on glibc, but the text it returns may be overwritten by the next dl call; one lock
// keeps the call and the read together.
std::mutex& DlMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::string LastDlError() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}
}  // namespace

DllHandle DllOpen(const std::string& path, std::string& error) {
  // dlopen(NULL) would hand back the program itself.
  if (path.empty()) {
    error = "cannot open shared library: empty file name";
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(DlMutex());
  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = "cannot open shared library \"" + path + "\": " + LastDlError();
  }
  return handle;
}

void* DllSymbol(DllHandle handle, const std::string& name, std::string* error) {
  if (handle == nullptr) {
    if (error != nullptr) *error = "cannot look up symbol \"" + name + "\": no library handle";
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(DlMutex());
  ::dlerror();
  void* symbol = ::dlsym(handle, name.c_str());
  if (symbol == nullptr && error != nullptr) {
    *error = "cannot find symbol \"" + name + "\": " + LastDlError();
  }
  return symbol;
}

int DllClose(DllHandle handle, std::string* error) {
  if (handle == nullptr) {
    if (error != nullptr) *error = "cannot close shared library: no library handle";
    return -1;
  }
  std::lock_guard<std::mutex> guard(DlMutex());
  ::dlerror();
  if (::dlclose(handle) != 0) {
    if (error != nullptr) *error = "cannot close shared library: " + LastDlError();
    return -1;
  }
  return 0;
}

}  // namespace framework
}  // namespace kel
