#pragma once
// A meta-class: name, id, base, flags, creator and destroyer, its own properties in order, enumerations,
// attributes in order and the default-value store. A static meta object, one per class, registered with
// CMetaClassManager; properties, attributes and the store are not owned and must live as long.
#include <functional>
#include <string>
#include <vector>

#include "kelhost/Attribute.h"
#include "kelhost/MetaClassInfo.h"
#include "kelhost/MetaProperty.h"
#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

class CScriptable;
class CowDataStore;

using ScriptableCreatorFunc = std::function<CScriptable*()>;
using ScriptableDestroyerFunc = std::function<void(CScriptable*)>;

class CMetaClass {
 public:
  // `base` is the base class's meta-class (null only for framework.Scriptable). A class whose info says
  // canCreate = false still gets a creator: by convention it throws.
  CMetaClass(const MetaClassInfo& info, const CMetaClass* base, ScriptableCreatorFunc creator,
             ScriptableDestroyerFunc destroyer);
  CMetaClass(const CMetaClass&) = delete;
  CMetaClass& operator=(const CMetaClass&) = delete;

  const std::string& GetName() const { return m_info.name; }
  // The name without the "framework." / "core." prefix of host classes.
  std::string GetShortName() const;
  ClassId GetClassId() const { return m_info.id; }
  const CMetaClass* GetBase() const { return m_base; }
  const MetaClassInfo& GetInfo() const { return m_info; }
  const std::string& GetDisplayName() const { return m_info.displayName; }
  bool IsAbstract() const { return !m_info.canCreate; }
  bool IsInternal() const { return m_info.isInternal; }
  bool IsNoSave() const { return m_info.noSave; }

  // True for this class and every class derived from `id`.
  bool IsTypeOf(ClassId id) const;
  bool IsTypeOf(const CMetaClass& other) const { return IsTypeOf(other.GetClassId()); }

  // Throws CKelLogicError when a property of that id already exists along the base chain.
  void AddProperty(CMetaProperty* prop);
  const std::vector<CMetaProperty*>& GetProperties() const { return m_properties; }  // own, in order
  // All properties, the root class's first.
  std::vector<const CMetaProperty*> GetAllProperties() const;
  // Along the base chain; null when none.
  const CMetaProperty* FindProperty(PropId id) const;
  const CMetaProperty* FindProperty(const std::string& name) const;

  const std::vector<MetaEnumerationInfo>& GetEnumerations() const { return m_info.enumerations; }
  // Own enumerations first, then along the base chain.
  const MetaEnumerationInfo* FindEnumeration(const std::string& name) const;

  void AddAttribute(const Attribute* attr);
  const std::vector<const Attribute*>& GetAttributes() const { return m_attributes; }  // own, in order
  const Attribute* FindAttribute(uint32_t type) const;                                 // own only

  void SetDefaultStore(const CowDataStore* store) { m_defaults = store; }
  // This class's store, or the nearest ancestor's when it has none.
  const CowDataStore* GetDefaultStore() const;

  // Runs the creator only. Objects are made with CScriptableCreator, which registers, loads defaults,
  // attaches and initialises them.
  CScriptable* Create() const;
  void Destroy(CScriptable* obj) const;

 private:
  MetaClassInfo m_info;
  const CMetaClass* m_base;
  ScriptableCreatorFunc m_creator;
  ScriptableDestroyerFunc m_destroyer;
  std::vector<CMetaProperty*> m_properties;
  std::vector<const Attribute*> m_attributes;
  const CowDataStore* m_defaults = nullptr;
};

}  // namespace framework
}  // namespace kel
