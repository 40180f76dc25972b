#pragma once
// Resets the devices of the sessions of its handle list. Made by the host's sequencer and run on a command
// task under the task hold; its reply handler runs on the RPC reply thread during the run's wait.
#include <cstdint>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceResetCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31032000;
  static constexpr ::kel::framework::PropId PROP_HANDLE_LIST = 0x31032004;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x31032005;

  CExternalDeviceResetCommand();
  ~CExternalDeviceResetCommand() override = default;

  // The active project as the only target, WaitTime 360.
  bool OnInit() override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;

  EDC_COLLECTION_ACCESSORS(HandleList, uint32_t, PROP_HANDLE_LIST)
  EDC_PROPERTY_ACCESSORS(WaitTime, uint32_t, PROP_WAIT_TIME)
};

}  // namespace configurator
}  // namespace kel
