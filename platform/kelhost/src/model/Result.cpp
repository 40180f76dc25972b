/*
 * Defines the abstract result class and its Clear, which puts the resettable properties declared
 * by this class and its descendants back to their defaults. Each change notifies listeners, so
 * Clear watches for the object being deleted halfway.
 */
#include "kelhost/Result.h"

#include "kelhost/HandleRegistry.h"
#include "model/HostClassDef.h"

namespace kel {
namespace framework {

namespace {

const TagEntry kResultTags[] = {{"name", "framework.Result"},
                                {"id", "0x7000"},
                                {"baseClass", "framework.Scriptable"},
                                {"canCreate", "false"},
                                {nullptr, nullptr}};

const bool s_registered = (CResult::GetMetaClassStatic(), true);

}  // namespace

const CMetaClass& CResult::GetMetaClassStatic() {
  static HostClassDef def(kResultTags, &CScriptable::GetMetaClassStatic(), AbstractCreator("CResult"), {},
                          {});
  return def.Get();
}

const CMetaClass& CResult::GetMetaClass() const { return GetMetaClassStatic(); }

void CResult::Clear() {
  // Read before the first reset, because afterwards the object and its members may be gone.
  const StcHandle self = GetObjectHandle();
  for (const CMetaProperty* p : GetMetaClass().GetAllProperties()) {
    if (!p->GetOwner() || !p->GetOwner()->IsTypeOf(CLASS_ID)) continue;  // framework.Scriptable's own
    const Attribute* resettable = p->FindAttribute(AttributeTypes::IsPropertyResettable);
    // A property is exempt only if the attribute is present, is boolean and is false; a missing
    // attribute means resettable.
    if (resettable && resettable->IsBool() && !resettable->GetBoolValue()) continue;
    if (!FindProperty(p->GetId())) continue;
    ResetToDefault(p->GetId());
    // The lookup uses the saved handle and touches no member. With a zero handle there is nothing
    // to look up, so the loop goes on.
    if (self && !CHandleRegistry::Instance().Find(self)) return;
  }
}

}  // namespace framework
}  // namespace kel
