#include "kelhost/HandleRegistry.h"

#include "kelhost/Exceptions.h"
#include "kelhost/MetaClass.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

CHandleRegistry& CHandleRegistry::Instance() {
  static CHandleRegistry instance;
  return instance;
}

CScriptable* CHandleRegistry::Find(StcHandle handle) const {
  auto it = m_objects.find(handle);
  return it == m_objects.end() ? nullptr : it->second.object;
}

StcHandle CHandleRegistry::Register(CScriptable* obj) {
  if (!obj) throw CKelLogicError("Registering a null object");
  // Handles are never reused, so running out is an error rather than a wrap.
  if (m_next == 0) throw CKelRunTimeError("Object handles exhausted");
  StcHandle h = m_next++;
  const CMetaClass* mc = &obj->GetMetaClass();
  m_objects[h] = {obj, mc};
  m_byClass[mc].insert(obj);
  return h;
}

void CHandleRegistry::Release(StcHandle handle) {
  auto it = m_objects.find(handle);
  if (it == m_objects.end()) return;
  // Its class as registered: a release from a destructor no longer knows the derived class.
  auto cls = m_byClass.find(it->second.metaClass);
  if (cls != m_byClass.end()) cls->second.erase(it->second.object);
  m_objects.erase(it);
}

void CHandleRegistry::ObjectsOfClass(ClassId classId, ScriptableVec& out) const {
  for (const auto& [mc, objects] : m_byClass)
    if (mc->IsTypeOf(classId)) out.insert(out.end(), objects.begin(), objects.end());
}

}  // namespace framework
}  // namespace kel
