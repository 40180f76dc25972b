#include "kelhost/HandleRegistry.h"

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

CHandleRegistry& CHandleRegistry::Instance() {
  static CHandleRegistry instance;
  return instance;
}

CScriptable* CHandleRegistry::Find(StcHandle handle) const {
  auto it = m_objects.find(handle);
  return it == m_objects.end() ? nullptr : it->second;
}

StcHandle CHandleRegistry::Register(CScriptable* obj) {
  if (!obj) throw CKelLogicError("Registering a null object");
  // Handles are never reused, so running out is an error rather than a wrap.
  if (m_next == 0) throw CKelRunTimeError("Object handles exhausted");
  StcHandle h = m_next++;
  m_objects[h] = obj;
  return h;
}

void CHandleRegistry::Release(StcHandle handle) { m_objects.erase(handle); }

}  // namespace framework
}  // namespace kel
