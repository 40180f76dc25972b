/*
 * Describes a class at run time: its identity, properties, attributes, default values, and how to
 * create and destroy its objects. Most lookups walk from the class up through its bases, so the
 * nearest definition wins. Properties, attributes and the default store are held by plain pointer
 * and must stay alive as long as the class is used.
 */
#include "kelhost/MetaClass.h"

#include <algorithm>

#include "kelhost/Exceptions.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

CMetaClass::CMetaClass(const MetaClassInfo& info, const CMetaClass* base, ScriptableCreatorFunc creator,
                       ScriptableDestroyerFunc destroyer)
    : m_info(info), m_base(base), m_creator(std::move(creator)), m_destroyer(std::move(destroyer)) {
  // Tests the member, because the parameter has already been moved from.
  if (!m_creator) throw CKelLogicError("Meta-class " + info.name + " has no creator");
}

// Strips one known prefix: "framework.Command" becomes "Command" and "core.ExternalDevice" becomes
// "ExternalDevice". Other names are returned whole.
std::string CMetaClass::GetShortName() const {
  const std::string& n = m_info.name;
  for (const char* prefix : {"framework.", "core."}) {
    std::string p(prefix);
    if (n.compare(0, p.size(), p) == 0) return n.substr(p.size());
  }
  return n;
}

// A class counts as its own type, so the test starts with this class and not with its base.
bool CMetaClass::IsTypeOf(ClassId id) const {
  for (const CMetaClass* c = this; c; c = c->m_base)
    if (c->GetClassId() == id) return true;
  return false;
}

void CMetaClass::AddProperty(CMetaProperty* prop) {
  if (!prop) throw CKelLogicError("Null property added to class " + GetName());
  // The search includes the bases, so a derived class cannot reuse an inherited id. Names are not
  // checked; a repeated name resolves to the class nearest to the one asked.
  if (FindProperty(prop->GetId()))
    throw CKelLogicError("Class " + GetName() + " already has a property with id " +
                         std::to_string(prop->GetId()));
  // The property needs its owner to resolve enumerations that are declared on this class.
  prop->SetOwner(this);
  m_properties.push_back(prop);
}

std::vector<const CMetaProperty*> CMetaClass::GetAllProperties() const {
  std::vector<const CMetaClass*> chain;
  for (const CMetaClass* c = this; c; c = c->m_base) chain.push_back(c);
  std::vector<const CMetaProperty*> out;
  // The chain was collected from derived to root, so walking it backwards lists the root's
  // properties first. For a command, the inherited ones come before State, Status and ErrorText.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const CMetaProperty* p : (*it)->m_properties) out.push_back(p);
  return out;
}

const CMetaProperty* CMetaClass::FindProperty(PropId id) const {
  for (const CMetaClass* c = this; c; c = c->m_base)
    for (const CMetaProperty* p : c->m_properties)
      if (p->GetId() == id) return p;
  return nullptr;
}

const CMetaProperty* CMetaClass::FindProperty(const std::string& name) const {
  for (const CMetaClass* c = this; c; c = c->m_base)
    for (const CMetaProperty* p : c->m_properties)
      if (p->GetName() == name) return p;
  return nullptr;
}

// The result points into the info held by the class, so it must not be used after the class is
// gone.
const MetaEnumerationInfo* CMetaClass::FindEnumeration(const std::string& name) const {
  for (const CMetaClass* c = this; c; c = c->m_base)
    for (const auto& e : c->m_info.enumerations)
      if (e.GetName() == name) return &e;
  return nullptr;
}

void CMetaClass::AddAttribute(const Attribute* attr) {
  if (!attr) throw CKelLogicError("Null attribute added to class " + GetName());
  m_attributes.push_back(attr);
}

// Looks at this class only, not its bases, and returns the first attribute of the type.
const Attribute* CMetaClass::FindAttribute(uint32_t type) const {
  for (const Attribute* a : m_attributes)
    if (a->GetType() == type) return a;
  return nullptr;
}

// A class without its own store falls back to the nearest base that has one; the result is null if
// none does.
const CowDataStore* CMetaClass::GetDefaultStore() const {
  for (const CMetaClass* c = this; c; c = c->m_base)
    if (c->m_defaults) return c->m_defaults;
  return nullptr;
}

CScriptable* CMetaClass::Create() const { return m_creator(); }

// Null is ignored. A destroyer, if given, must suit the way the creator allocated the object;
// otherwise plain delete is used.
void CMetaClass::Destroy(CScriptable* obj) const {
  if (!obj) return;
  if (m_destroyer)
    m_destroyer(obj);
  else
    delete obj;
}

}  // namespace framework
}  // namespace kel
