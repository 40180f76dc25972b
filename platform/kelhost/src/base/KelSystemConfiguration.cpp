/*
 * A process-wide table of named string settings behind static methods. Every public call reaches
 * the single store and takes its mutex, directly or through another call, so calls may come from
 * different threads. Lookups share FindLocked, and results are copied out while the lock is held,
 * so no caller keeps a reference into the map.
 */
#include "kelhost/KelSystemConfiguration.h"

#include <mutex>

#include "kelhost/StringUtil.h"

namespace kel {
namespace framework {

namespace {

struct Store {
  std::mutex mutex;
  std::map<std::string, std::string> keys;
};

Store& TheStore() {
  // Allocated once and not deleted, so settings can still be read while static objects are
  // destroyed at exit.
  static Store* store = new Store();
  return *store;
}

// Caller holds the store's mutex.
const std::string* FindLocked(const Store& store, const std::string& name, bool ignoreCase) {
  // The exact match goes first: with keys "Port" and "port", a case-blind query for "port" gets
  // its own entry, while "PORT" falls to the scan and gets "Port", the first in map order.
  auto it = store.keys.find(name);
  if (it != store.keys.end()) return &it->second;
  if (ignoreCase) {
    for (const auto& kv : store.keys) {
      if (StringUtil::EqualsNoCase(kv.first, name)) return &kv.second;
    }
  }
  return nullptr;
}

}  // namespace

std::string KelSystemConfiguration::GetKey(const std::string& name, const std::string& defaultValue,
                                           bool ignoreCase) {
  std::string value;
  return TryGetKey(name, value, ignoreCase) ? value : defaultValue;
}

bool KelSystemConfiguration::TryGetKey(const std::string& name, std::string& value, bool ignoreCase) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.mutex);
  const std::string* found = FindLocked(store, name, ignoreCase);
  if (found == nullptr) return false;
  // Copied under the guard because the pointer leads into the map, where another thread could
  // overwrite or erase the entry. On a miss the caller's value stays untouched.
  value = *found;
  return true;
}

bool KelSystemConfiguration::HasKey(const std::string& name, bool ignoreCase) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.mutex);
  return FindLocked(store, name, ignoreCase) != nullptr;
}

void KelSystemConfiguration::AddKey(const std::string& name, const std::string& value) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.mutex);
  store.keys[name] = value;
}

bool KelSystemConfiguration::RemoveKey(const std::string& name) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.mutex);
  return store.keys.erase(name) != 0;
}

std::vector<std::pair<std::string, std::string>> KelSystemConfiguration::GetAllKeys() {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.mutex);
  return std::vector<std::pair<std::string, std::string>>(store.keys.begin(), store.keys.end());
}

void KelSystemConfiguration::Clear() {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.mutex);
  store.keys.clear();
}

}  // namespace framework
}  // namespace kel
