#pragma once
// What a meta-class is built from: name, id, base and flags read from the class's tag table, plus the
// class's enumerations. Tag keys read: name, id, baseClass, displayName, canCreate, isSingleton,
// isInternal, isReadOnly, noSave, profile, idlMapped, ilMapped.
#include <string>
#include <vector>

#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/TagInfo.h"

namespace kel {
namespace framework {

struct MetaClassInfo {
  std::string name;
  ClassId id = 0;
  std::string baseClassName;  // empty for the root class
  std::string displayName;
  bool canCreate = true;
  bool isSingleton = false;
  bool isInternal = false;
  bool isReadOnly = false;
  bool noSave = false;
  std::string profile = "none";
  std::string idlMapped = "na";
  std::string ilMapped = "na";
  TagInfo tags;
  std::vector<MetaEnumerationInfo> enumerations;

  MetaClassInfo() = default;
  // Throws CKelLogicError when the name or id is missing or a flag is not "true"/"false".
  explicit MetaClassInfo(const TagInfo& tagInfo);

  // Throws CKelLogicError on a second enumeration of the same name.
  void AddEnumeration(const MetaEnumerationInfo& e);
};

}  // namespace framework
}  // namespace kel
