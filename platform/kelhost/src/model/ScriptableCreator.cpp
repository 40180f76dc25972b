#include "kelhost/ScriptableCreator.h"

#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "kelhost/HandleRegistry.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/Project.h"
#include "kelhost/RelationManager.h"

namespace kel {
namespace framework {

namespace {

std::string FirstName(const CMetaClass& mc) {
  // Numbered per class id; the text before the number is worked out once per class.
  struct Counter {
    const CMetaClass* meta = nullptr;
    std::string base;
    uint64_t count = 0;
  };
  static std::unordered_map<ClassId, Counter> counters;
  Counter& counter = counters[mc.GetClassId()];
  if (counter.meta != &mc) {
    std::string base = mc.GetDisplayName();
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base.empty()) base = mc.GetShortName();
    counter.meta = &mc;
    counter.base = base + " ";
  }
  char number[24];
  char* end = std::to_chars(number, number + sizeof number, ++counter.count).ptr;
  std::string name;
  name.reserve(counter.base.size() + static_cast<std::size_t>(end - number));
  name.append(counter.base).append(number, static_cast<std::size_t>(end - number));
  return name;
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
  // The class tells first, so the cast is paid by projects only.
  if (mc.IsTypeOf(CProject::CLASS_ID)) {
    if (auto* project = dynamic_cast<CProject*>(obj)) CProject::SetCurrentActiveInstance(project);
  }
  auto undo = [&]() {
    bool wasActive = CProject::GetCurrentActiveInstance() == obj;
    DestroyUninitialised(obj);
    if (wasActive && previous && CHandleRegistry::Instance().Find(previousHandle) == previous)
      CProject::SetCurrentActiveInstance(previous);
  };

  const StcHandle handle = obj->m_handle;
  try {
    if (parent) parent->AddObject(obj, ParentChild);
    for (const CMetaClass* childClass : CRelationManager::Instance().GetMandatoryChildren(mc)) {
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
    if (CHandleRegistry::Instance().Find(handle) == obj && !obj->IsDeleted()) undo();
    throw;
  }
  // SetName, with the text moved in rather than copied.
  obj->SetValue(CScriptable::PROP_NAME, PropertyValue(FirstName(mc)));
  return obj;
}

}  // namespace framework
}  // namespace kel
