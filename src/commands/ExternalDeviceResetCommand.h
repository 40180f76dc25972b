#pragma once
// Resets the devices of the sessions of its handle list. Made by the host's sequencer and run on a command
// task under the task hold; its reply handler runs on the RPC reply thread during the run's wait.
#include <cstdint>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_RESET_COMMAND_PROPERTIES(VALUE, LIST)                                                          \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, 0x31032004, HandleListInput(), {}, kSessionHandleTypes) \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x31032005, WaitTimeInput("360"), {}, kWaitTimeAttributes)

class EDC_API CExternalDeviceResetCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31032000;
  EDC_PROPERTY_MEMBERS(EDC_RESET_COMMAND_PROPERTIES)

  CExternalDeviceResetCommand();
  ~CExternalDeviceResetCommand() override = default;

  // The active project as the only target, WaitTime 360.
  bool OnInit() override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;
};

}  // namespace configurator
}  // namespace kel
