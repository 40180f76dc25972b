#pragma once
// Registry of meta-classes, by id and by name, in registration order. Process-wide; filled at load time
// by static initialisers and read afterwards under the task hold.
#include <map>
#include <string>
#include <vector>

#include "kelhost/MetaClass.h"

namespace kel {
namespace framework {

class CMetaClassManager {
 public:
  static CMetaClassManager& Instance();

  // Registering the same object again is a no-op; another class with a taken id or name throws
  // CKelLogicError.
  void Register(const CMetaClass* mc);
  const CMetaClass* GetClass(ClassId id) const;
  // Exact name first ("core.ExternalDevice"), then the short name ("ExternalDevice").
  const CMetaClass* GetClass(const std::string& name) const;
  const std::vector<const CMetaClass*>& GetClasses() const { return m_ordered; }

 private:
  CMetaClassManager() = default;
  std::map<ClassId, const CMetaClass*> m_byId;
  std::map<std::string, const CMetaClass*> m_byName;
  std::vector<const CMetaClass*> m_ordered;
};

}  // namespace framework
}  // namespace kel
