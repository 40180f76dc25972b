/*
 * A process-wide table from numeric id to text that also remembers the order of additions. One
 * mutex guards both containers, and the getters copy their results out under it.
 */
#include "kelhost/ResourceManager.h"

namespace kel {
namespace framework {

CResourceManager& CResourceManager::Instance() {
  static CResourceManager* instance = new CResourceManager();
  return *instance;
}

void CResourceManager::AddStringResource(uint64_t id, const std::string& text) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // A repeated id replaces its text, yet each call is added to the order list. Adding 5, 7, 5
  // leaves two texts and the order 5, 7, 5.
  m_texts[id] = text;
  m_additions.push_back(id);
}

bool CResourceManager::GetStringResource(uint64_t id, std::string& text) const {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto it = m_texts.find(id);
  if (it == m_texts.end()) return false;
  text = it->second;
  return true;
}

bool CResourceManager::HasStringResource(uint64_t id) const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_texts.count(id) != 0;
}

std::size_t CResourceManager::GetStringResourceCount() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_texts.size();
}

std::vector<uint64_t> CResourceManager::GetAdditionOrder() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_additions;
}

void CResourceManager::Clear() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_texts.clear();
  m_additions.clear();
}

}  // namespace framework
}  // namespace kel
