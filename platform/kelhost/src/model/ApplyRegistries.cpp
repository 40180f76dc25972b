/*
 * Two process-wide lists, one of apply handlers and one of validators, whose entries tie a
 * callback to a class of objects. Registration appends, so callbacks run in the order they were
 * registered. No lock is taken, so registration must not overlap with other access.
 */
#include "kelhost/ApplyToILHandlerRegistry.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ValidatorRegistry.h"

namespace kel {
namespace framework {

ApplyToILHandlerRegistry& ApplyToILHandlerRegistry::Instance() {
  // Created on first use, so static initialisers elsewhere can register regardless of their order.
  static ApplyToILHandlerRegistry instance;
  return instance;
}

void ApplyToILHandlerRegistry::RegisterOnApplyObjectHandler(const std::string& name,
                                                            const std::string& displayName, ClassId classId,
                                                            ApplyHandlerFunc handler, bool includeUnchanged) {
  if (!handler) throw CKelLogicError("Apply handler " + name + " has no function");
  m_entries.push_back({name, displayName, classId, std::move(handler), includeUnchanged});
}

ValidatorRegistry& ValidatorRegistry::Instance() {
  static ValidatorRegistry instance;
  return instance;
}

void ValidatorRegistry::RegisterValidator(const std::string& name, const std::string& displayName,
                                          ClassId classId, ValidatorFunc validator, bool includeUnchanged) {
  // Checked here so that an empty function is reported by name, not when an apply calls it.
  if (!validator) throw CKelLogicError("Validator " + name + " has no function");
  m_entries.push_back({name, displayName, classId, std::move(validator), includeUnchanged});
}

}  // namespace framework
}  // namespace kel
