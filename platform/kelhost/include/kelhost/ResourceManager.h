#pragma once
// The host's string-resource table: texts registered by id (the plug-in's ids have zero upper 32 bits).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kel {
namespace framework {

// Process-wide singleton, never destroyed; thread-safe. Registrations live until process exit.
class CResourceManager {
 public:
  static CResourceManager& Instance();

  CResourceManager(const CResourceManager&) = delete;
  CResourceManager& operator=(const CResourceManager&) = delete;

  // Adding an id again replaces its text (and counts as another addition).
  void AddStringResource(uint64_t id, const std::string& text);
  // False (and `text` untouched) when the id is not registered.
  bool GetStringResource(uint64_t id, std::string& text) const;
  bool HasStringResource(uint64_t id) const;
  // Distinct ids registered.
  std::size_t GetStringResourceCount() const;
  // Every AddStringResource call's id, in call order.
  std::vector<uint64_t> GetAdditionOrder() const;
  // Forgets everything; for tests.
  void Clear();

 private:
  CResourceManager() = default;

  mutable std::mutex m_mutex;
  std::map<uint64_t, std::string> m_texts;
  std::vector<uint64_t> m_additions;
};

}  // namespace framework
}  // namespace kel
