#pragma once
// Apply handlers per class, called by CApplyToILCommand for each object of the class (subclasses
// included) below the active project. Process-wide; registered at load, read under the task hold.
#include <functional>
#include <string>
#include <vector>

#include "kelhost/ApplyContext.h"
#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

using ApplyHandlerFunc = std::function<void(ApplyContext&)>;

class ApplyToILHandlerRegistry {
 public:
  struct Entry {
    std::string name;
    std::string displayName;
    ClassId classId;
    ApplyHandlerFunc handler;
    bool includeUnchanged;  // also objects in state 3; false: only new and modified ones
  };

  static ApplyToILHandlerRegistry& Instance();
  void RegisterOnApplyObjectHandler(const std::string& name, const std::string& displayName, ClassId classId,
                                    ApplyHandlerFunc handler, bool includeUnchanged);
  const std::vector<Entry>& GetHandlers() const { return m_entries; }

 private:
  ApplyToILHandlerRegistry() = default;
  std::vector<Entry> m_entries;
};

}  // namespace framework
}  // namespace kel
