/*
 * Reads a class's tag table into named fields, supplies defaults for absent tags, and rejects a
 * table without a name or an id.
 */
#include "kelhost/MetaClassInfo.h"

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

MetaClassInfo::MetaClassInfo(const TagInfo& t) : tags(t) {
  name = t.GetName();
  if (name.empty()) throw CKelLogicError("Tag table of a class has no name");
  if (!t.Has("id") && t.GetId() == 0) throw CKelLogicError("Tag table of class " + name + " has no id");
  id = t.GetId();
  baseClassName = t.Get("baseClass");
  displayName = t.Get("displayName");
  // Classes can be created unless the table says otherwise; the remaining flags are off by
  // default.
  canCreate = t.GetBool("canCreate", true);
  isSingleton = t.GetBool("isSingleton", false);
  isInternal = t.GetBool("isInternal", false);
  isReadOnly = t.GetBool("isReadOnly", false);
  noSave = t.GetBool("noSave", false);
  profile = t.Get("profile", "none");
  idlMapped = t.Get("idlMapped", "na");
  ilMapped = t.Get("ilMapped", "na");
}

// Names must be unique within one class only. A base may use the same name, and
// CMetaClass::FindEnumeration then returns the derived class's version.
void MetaClassInfo::AddEnumeration(const MetaEnumerationInfo& e) {
  for (const auto& o : enumerations)
    if (o.GetName() == e.GetName())
      throw CKelLogicError("Class " + name + " repeats the enumeration " + e.GetName());
  enumerations.push_back(e);
}

}  // namespace framework
}  // namespace kel
