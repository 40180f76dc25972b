/*
 * Reads and changes the process environment under one mutex shared by the three calls, returning 0
 * or -1; names that are empty or contain '=' are refused before the lock is taken.
 */
#include "kelhost/Environment.h"

#include <cstdlib>
#include <mutex>

namespace kel {
namespace framework {

namespace {
std::mutex& EnvMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

bool ValidName(const std::string& name) { return !name.empty() && name.find('=') == std::string::npos; }
}  // namespace

int EnvGet(const std::string& name, std::string& value) {
  if (!ValidName(name)) return -1;
  std::lock_guard<std::mutex> guard(EnvMutex());
  const char* found = std::getenv(name.c_str());
  if (found == nullptr) return -1;
  // Copied while the lock is held, because a later setenv or unsetenv may invalidate the pointer
  // from getenv.
  value = found;
  return 0;
}

int EnvSet(const std::string& name, const std::string& value) {
  if (!ValidName(name)) return -1;
  std::lock_guard<std::mutex> guard(EnvMutex());
  return ::setenv(name.c_str(), value.c_str(), 1) == 0 ? 0 : -1;
}

int EnvUnset(const std::string& name) {
  if (!ValidName(name)) return -1;
  std::lock_guard<std::mutex> guard(EnvMutex());
  return ::unsetenv(name.c_str()) == 0 ? 0 : -1;
}

}  // namespace framework
}  // namespace kel
