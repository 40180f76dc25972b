#pragma once
// Closes the open sessions named by its handle list; a session counts as closed as soon as its request is
// sent. Made by the host's sequencer and run on a command task under the task hold; its reply handler runs
// on the RPC reply thread.
#include <cstdint>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_SESSION_DISCONNECT_COMMAND_PROPERTIES(VALUE, LIST)                                             \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, 0x3101E004, HandleListInput(), {}, kSessionHandleTypes) \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x3101E005, WaitTimeInput("30"), {}, kWaitTimeAttributes)

class EDC_API CExternalDeviceSessionDisconnectCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101E000;
  EDC_PROPERTY_MEMBERS(EDC_SESSION_DISCONNECT_COMMAND_PROPERTIES)

  CExternalDeviceSessionDisconnectCommand();
  ~CExternalDeviceSessionDisconnectCommand() override = default;

  // The active project as the only target, WaitTime 180.
  bool OnInit() override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;
};

}  // namespace configurator
}  // namespace kel
