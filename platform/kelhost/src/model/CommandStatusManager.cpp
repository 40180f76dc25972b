/*
 * Stores which commands are registered for which object classes, and whether a command is
 * available on a given object. Availability is held as the latest value and as a list of changes
 * in call order.
 */
#include "kelhost/CommandStatusManager.h"

namespace kel {
namespace framework {

CCommandStatusManager& CCommandStatusManager::Instance() {
  static CCommandStatusManager instance;
  return instance;
}

void CCommandStatusManager::RegisterCommand(ClassId objectClassId, ClassId commandClassId, bool isStart) {
  for (const auto& r : m_registrations)
    if (r.objectClassId == objectClassId && r.commandClassId == commandClassId && r.isStart == isStart)
      return;
  m_registrations.push_back({objectClassId, commandClassId, isStart});
}

// Setting the value a pair already has still appends a change.
void CCommandStatusManager::SetCommandStatus(StcHandle object, ClassId commandClassId, bool available) {
  m_status[{object, commandClassId}] = available;
  m_changes.push_back({object, commandClassId, available});
}

// A pair that was not set counts as available; the optional known flag tells this default from a
// stored true.
bool CCommandStatusManager::GetCommandStatus(StcHandle object, ClassId commandClassId, bool* known) const {
  auto it = m_status.find({object, commandClassId});
  if (known) *known = it != m_status.end();
  return it == m_status.end() ? true : it->second;
}

}  // namespace framework
}  // namespace kel
