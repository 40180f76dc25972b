/*
 * Builds model objects from a class id, a class name or a metaclass; the first two only look the
 * class up and hand over to the third. That one makes the object, gives it a handle and store,
 * attaches it to the parent, creates its mandatory children by calling itself, runs OnInit and
 * names the object last. An unknown class or a failing creator throws, while an OnInit that
 * returns false yields nullptr.
 */
#include "kelhost/ScriptableCreator.h"

#include <cstdio>
#include <map>

#include "kelhost/HandleRegistry.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/Project.h"
#include "kelhost/RelationManager.h"

namespace kel {
namespace framework {

namespace {

// Numbers count up per class id and are not reused: a display name "Port " gives "Port 1", then
// "Port 2". An empty or blank display name falls back to the short name.
std::string FirstName(const CMetaClass& mc) {
  static std::map<ClassId, uint64_t> counters;
  std::string base = mc.GetDisplayName();
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base.empty()) base = mc.GetShortName();
  return base + " " + std::to_string(++counters[mc.GetClassId()]);
}

}  // namespace

CScriptable* CScriptableCreator::Create(ClassId classId, CScriptable* parent) {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(classId);
  if (!mc) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(classId));
    throw CKelLogicError(std::string("Cannot create an object of the unknown class id ") + buf);
  }
  return Create(*mc, parent);
}

CScriptable* CScriptableCreator::Create(const std::string& className, CScriptable* parent) {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(className);
  if (!mc) throw CKelLogicError("Cannot create an object of the unknown class " + className);
  return Create(*mc, parent);
}

CScriptable* CScriptableCreator::Create(const CMetaClass& mc, CScriptable* parent) {
  if (parent && parent->IsDeleted())
    throw CKelLogicError("Cannot create " + mc.GetName() + " under " + parent->GetDebugName() +
                         ", which is being deleted");
  CScriptable* obj = mc.Create();
  if (!obj) throw CKelLogicError("The creator of " + mc.GetName() + " made no object");
  obj->m_meta = &mc;
  try {
    obj->m_handle = CHandleRegistry::Instance().Register(obj);
    obj->BindStore(mc);
  } catch (...) {
    mc.Destroy(obj);
    throw;
  }

  CProject* previous = CProject::GetCurrentActiveInstance();
  const StcHandle previousHandle = previous ? previous->GetObjectHandle() : NULL_STCHANDLE;
  if (auto* project = dynamic_cast<CProject*>(obj)) CProject::SetCurrentActiveInstance(project);
  auto undo = [&]() {
    bool wasActive = CProject::GetCurrentActiveInstance() == obj;
    DestroyUninitialised(obj);
    // The earlier project may be gone by now, so its saved handle must still find it before the
    // pointer is used.
    if (wasActive && previous && CHandleRegistry::Instance().Find(previousHandle) == previous)
      CProject::SetCurrentActiveInstance(previous);
  };

  const StcHandle handle = obj->m_handle;
  try {
    if (parent) parent->AddObject(obj, ParentChild);
    for (const CMetaClass* childClass : CRelationManager::Instance().GetMandatoryChildren(mc)) {
      // Creating the previous child can run code that deletes obj; the copied handle shows this
      // without touching the pointer.
      if (!CHandleRegistry::Instance().Find(handle)) return nullptr;
      if (!Create(*childClass, obj)) {
        undo();
        return nullptr;
      }
    }
    if (!obj->OnInit()) {
      undo();
      return nullptr;
    }
  } catch (...) {
    // Undo runs only while the handle still leads to obj, so an object already deleted is not
    // destroyed twice.
    if (CHandleRegistry::Instance().Find(handle) == obj && !obj->IsDeleted()) undo();
    throw;
  }
  // Naming comes after OnInit, so a failed creation uses up no number.
  obj->SetName(FirstName(mc));
  return obj;
}

}  // namespace framework
}  // namespace kel
