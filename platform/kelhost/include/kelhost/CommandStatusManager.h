#pragma once
// Start/stop command pairs per object class, and per object which of those commands is available.
// Process-wide; under the task hold.
#include <map>
#include <utility>
#include <vector>

#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

class CCommandStatusManager {
 public:
  struct Registration {
    ClassId objectClassId;
    ClassId commandClassId;
    bool isStart;  // true for the command that starts a state, false for the one that ends it
  };
  struct StatusChange {
    StcHandle object;
    ClassId commandClassId;
    bool available;
  };

  static CCommandStatusManager& Instance();

  // The same registration again is ignored.
  void RegisterCommand(ClassId objectClassId, ClassId commandClassId, bool isStart);
  const std::vector<Registration>& GetRegistrations() const { return m_registrations; }

  void SetCommandStatus(StcHandle object, ClassId commandClassId, bool available);
  // The last status set for the pair; `known` false (and true returned) when none was set.
  bool GetCommandStatus(StcHandle object, ClassId commandClassId, bool* known = nullptr) const;
  // Every SetCommandStatus, in order.
  const std::vector<StatusChange>& GetStatusChanges() const { return m_changes; }

 private:
  CCommandStatusManager() = default;
  std::vector<Registration> m_registrations;
  std::map<std::pair<StcHandle, ClassId>, bool> m_status;
  std::vector<StatusChange> m_changes;
};

}  // namespace framework
}  // namespace kel
