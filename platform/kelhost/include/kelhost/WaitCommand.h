#pragma once
// framework.WaitCommand (0xB000): the sequencer's pause. It waits WaitTime seconds with the task hold
// released, so notifications, replies and result collection go on meanwhile. The host's interrupt
// (CHostInterrupt) ends the wait at once and fails the command with "interrupted after N s of M s".
#include "kelhost/Command.h"

namespace kel {
namespace framework {

class CWaitCommand : public CCommand {
 public:
  static constexpr ClassId CLASS_ID = 0xB000;
  static constexpr PropId PROP_WAIT_TIME = 0xB001;  // u32, seconds

  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override;

  uint32_t GetWaitTime() const { return Get<uint32_t>(PROP_WAIT_TIME); }
  void SetWaitTime(uint32_t seconds) { Set(PROP_WAIT_TIME, seconds); }

  void DoRun() override;
};

}  // namespace framework
}  // namespace kel
