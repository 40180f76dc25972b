/*
 * Indexes meta-classes by id and by full name, and keeps their order of registration. Register
 * checks for conflicts before it changes any container, so a rejected class leaves no partial
 * entry.
 */
#include "kelhost/MetaClassManager.h"

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

CMetaClassManager& CMetaClassManager::Instance() {
  static CMetaClassManager instance;
  return instance;
}

void CMetaClassManager::Register(const CMetaClass* mc) {
  if (!mc) throw CKelLogicError("Registering a null meta-class");
  auto byId = m_byId.find(mc->GetClassId());
  if (byId != m_byId.end()) {
    // Registering the same object again does nothing; a different object with that id throws.
    if (byId->second == mc) return;
    throw CKelLogicError("Class id of " + mc->GetName() + " is already taken by " + byId->second->GetName());
  }
  if (m_byName.count(mc->GetName()))
    throw CKelLogicError("Class name " + mc->GetName() + " is already registered");
  m_byId[mc->GetClassId()] = mc;
  m_byName[mc->GetName()] = mc;
  m_ordered.push_back(mc);
}

const CMetaClass* CMetaClassManager::GetClass(ClassId id) const {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

// A full name takes precedence. Otherwise the short name is tried in order of registration, so
// "Command" finds framework.Command, and of two classes with equal short names the earlier one is
// returned.
const CMetaClass* CMetaClassManager::GetClass(const std::string& name) const {
  auto it = m_byName.find(name);
  if (it != m_byName.end()) return it->second;
  for (const CMetaClass* mc : m_ordered)
    if (mc->GetShortName() == name) return mc;
  return nullptr;
}

}  // namespace framework
}  // namespace kel
