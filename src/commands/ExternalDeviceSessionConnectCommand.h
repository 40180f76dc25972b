#pragma once
// Opens the sessions named by its handle list that are not open, applying their devices first. Made by the
// host's sequencer (or a session's Connect) and run on a command task under the task hold; its reply
// handler runs on the RPC reply thread.
#include <cstdint>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/ClassIds.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceSessionConnectCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = ids::SESSION_CONNECT_COMMAND;
  static constexpr ::kel::framework::PropId PROP_HANDLE_LIST = ids::SESSION_CONNECT_COMMAND_HANDLE_LIST;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x3101D006;

  CExternalDeviceSessionConnectCommand();
  ~CExternalDeviceSessionConnectCommand() override = default;

  // The active project as the only target, WaitTime 180.
  bool OnInit() override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;

  EDC_COLLECTION_ACCESSORS(HandleList, uint32_t, PROP_HANDLE_LIST)
  EDC_PROPERTY_ACCESSORS(WaitTime, uint32_t, PROP_WAIT_TIME)
};

}  // namespace configurator
}  // namespace kel
