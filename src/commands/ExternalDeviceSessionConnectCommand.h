#pragma once
// Opens the sessions named by its handle list that are not open, applying their devices first. Made by the
// host's sequencer (or a session's Connect) and run on a command task under the task hold; its reply
// handler runs on the RPC reply thread.
#include <cstdint>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/ClassIds.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_SESSION_CONNECT_COMMAND_PROPERTIES(VALUE, LIST)                                  \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, ids::SESSION_CONNECT_COMMAND_HANDLE_LIST, \
       HandleListInput(), {}, kSessionHandleTypes)                                           \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x3101D006, WaitTimeInput("180"), {}, kWaitTimeAttributes)

class EDC_API CExternalDeviceSessionConnectCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = ids::SESSION_CONNECT_COMMAND;
  EDC_PROPERTY_MEMBERS(EDC_SESSION_CONNECT_COMMAND_PROPERTIES)

  CExternalDeviceSessionConnectCommand();
  ~CExternalDeviceSessionConnectCommand() override = default;

  // The active project as the only target, WaitTime 180.
  bool OnInit() override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;
};

}  // namespace configurator
}  // namespace kel
