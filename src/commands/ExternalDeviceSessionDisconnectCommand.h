#pragma once
// Closes the open sessions named by its handle list; a session counts as closed as soon as its request is
// sent. Made by the host's sequencer and run on a command task under the task hold; its reply handler runs
// on the RPC reply thread.
#include <cstdint>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceSessionDisconnectCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101E000;
  static constexpr ::kel::framework::PropId PROP_HANDLE_LIST = 0x3101E004;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x3101E005;

  CExternalDeviceSessionDisconnectCommand();
  ~CExternalDeviceSessionDisconnectCommand() override = default;

  // The active project as the only target, WaitTime 180.
  bool OnInit() override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;

  EDC_COLLECTION_ACCESSORS(HandleList, uint32_t, PROP_HANDLE_LIST)
  EDC_PROPERTY_ACCESSORS(WaitTime, uint32_t, PROP_WAIT_TIME)
};

}  // namespace configurator
}  // namespace kel
