/*
 * Builds a complete meta-class from static tag tables: the registered class, its properties, its
 * relations and a store of default values. The constructor does all the work in a fixed order, and
 * a mistake in a table surfaces as an exception from it.
 */
#include "model/HostClassDef.h"

#include "kelhost/Exceptions.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/RelationManager.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

HostClassDef::HostClassDef(const TagEntry* classTags, const CMetaClass* base, ScriptableCreatorFunc creator,
                           std::initializer_list<PropertyDef> properties,
                           std::initializer_list<const TagEntry*> relations,
                           std::vector<MetaEnumerationInfo> enumerations) {
  MetaClassInfo info(InitializeTagInfo(classTags));
  for (auto& e : enumerations) info.AddEnumeration(e);
  m_class = std::make_unique<CMetaClass>(info, base, std::move(creator), [](CScriptable* o) { delete o; });
  CMetaClassManager::Instance().Register(m_class.get());
  m_store = std::make_unique<CowDataStore>(*m_class);
  for (const auto& prop : properties) {
    // The class keeps a pointer to each property. A deque leaves existing elements where they are
    // when it grows; a vector could move them and break those pointers.
    m_properties.emplace_back();
    CMetaProperty& p = m_properties.back();
    // Must come first: AddProperty checks the id for duplicates and AddDefault builds a value from
    // the description.
    p.Init(InitializeTagInfo(prop.tags));
    for (const Attribute* a : prop.attributes) p.AddAttribute(a);
    m_class->AddProperty(&p);
    m_store->AddDefault(p);
  }
  for (const TagEntry* r : relations) CRelationManager::Instance().AddRelation(InitializeTagInfo(r));
  // Merging after the class's own defaults lets those win over inherited ones.
  m_store->MergeBaseChain(*m_class);
  m_class->SetDefaultStore(m_store.get());
}

ScriptableCreatorFunc AbstractCreator(const char* className) {
  // Copies the name into the closure, so the creator does not depend on the caller's pointer.
  std::string name(className);
  return [name]() -> CScriptable* { throw CKelLogicError("Trying to create an abstract class : " + name); };
}

}  // namespace framework
}  // namespace kel
