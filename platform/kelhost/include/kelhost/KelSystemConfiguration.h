#pragma once
// The host's system configuration: process-wide name/value keys such as "DeviceConfigurator.simulated" or
// "system.tclLibraryPath". Kept in memory for the life of the process.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kel {
namespace framework {

// Static, thread-safe.
class KelSystemConfiguration {
 public:
  // The key's value, or `defaultValue` when absent. With `ignoreCase` the name is matched without regard to
  // case (an exact match is preferred).
  static std::string GetKey(const std::string& name, const std::string& defaultValue = std::string(),
                            bool ignoreCase = false);
  // True and `value` set when the key exists.
  static bool TryGetKey(const std::string& name, std::string& value, bool ignoreCase = false);
  static bool HasKey(const std::string& name, bool ignoreCase = false);
  // Adds the key or replaces its value.
  static void AddKey(const std::string& name, const std::string& value);
  // False when there was no such key.
  static bool RemoveKey(const std::string& name);
  static std::vector<std::pair<std::string, std::string>> GetAllKeys();
  // Forgets every key; for tests.
  static void Clear();
};

}  // namespace framework
}  // namespace kel
