#pragma once
// Builds and registers one of the host's own meta-classes from tag tables, in the same steps a plug-in
// follows. Held in a function-local static of the class's GetMetaClassStatic, so it lives until exit.
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "kelhost/CowDataStore.h"
#include "kelhost/MetaClass.h"
#include "kelhost/TagInfo.h"

namespace kel {
namespace framework {

class HostClassDef {
 public:
  struct PropertyDef {
    const TagEntry* tags;
    std::vector<const Attribute*> attributes;
  };

  HostClassDef(const TagEntry* classTags, const CMetaClass* base, ScriptableCreatorFunc creator,
               std::initializer_list<PropertyDef> properties,
               std::initializer_list<const TagEntry*> relations,
               std::vector<MetaEnumerationInfo> enumerations = {});
  const CMetaClass& Get() const { return *m_class; }

 private:
  std::unique_ptr<CMetaClass> m_class;
  std::unique_ptr<CowDataStore> m_store;
  std::deque<CMetaProperty> m_properties;
};

// A creator for abstract host classes: throws "Trying to create an abstract class : <name>".
ScriptableCreatorFunc AbstractCreator(const char* className);

}  // namespace framework
}  // namespace kel
