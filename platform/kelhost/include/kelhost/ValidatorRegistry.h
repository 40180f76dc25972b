#pragma once
// Validators per class, run by CApplyToILCommand before the apply handlers, for each object of the class
// (subclasses included) below the active project. Process-wide; registered at load, read under the hold.
#include <functional>
#include <string>
#include <vector>

#include "kelhost/ModelTypes.h"
#include "kelhost/ValidationContext.h"

namespace kel {
namespace framework {

using ValidatorFunc = std::function<void(ValidationContext&)>;

class ValidatorRegistry {
 public:
  struct Entry {
    std::string name;
    std::string displayName;
    ClassId classId;
    ValidatorFunc validator;
    bool includeUnchanged;  // also objects in state 3; false: only new and modified ones
  };

  static ValidatorRegistry& Instance();
  void RegisterValidator(const std::string& name, const std::string& displayName, ClassId classId,
                         ValidatorFunc validator, bool includeUnchanged);
  const std::vector<Entry>& GetValidators() const { return m_entries; }

 private:
  ValidatorRegistry() = default;
  std::vector<Entry> m_entries;
};

}  // namespace framework
}  // namespace kel
