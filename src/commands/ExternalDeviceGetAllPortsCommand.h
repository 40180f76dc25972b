#pragma once
// Lists the ports of one session's device with their status texts and hands them to the device. Made by the
// host's sequencer and run on a command task under the task hold; its reply handler runs on the RPC reply
// thread during the run's wait. A session it finds closed is opened for the run and closed again.
#include <cstdint>
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceGetAllPortsCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101F000;
  static constexpr ::kel::framework::PropId PROP_SESSION = 0x3101F003;
  static constexpr ::kel::framework::PropId PROP_PORT_NAME_LIST = 0x3101F004;
  static constexpr ::kel::framework::PropId PROP_PORT_STATUS_LIST = 0x3101F005;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x3101F006;

  CExternalDeviceGetAllPortsCommand();
  ~CExternalDeviceGetAllPortsCommand() override = default;

  // WaitTime 120.
  bool OnInit() override;
  // True when Session names a session; otherwise reports the error and fails the pass/fail state.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;

  EDC_PROPERTY_ACCESSORS(Session, ::kel::framework::StcHandle, PROP_SESSION)
  EDC_COLLECTION_ACCESSORS(PortNameList, std::string, PROP_PORT_NAME_LIST)
  EDC_COLLECTION_ACCESSORS(PortStatusList, std::string, PROP_PORT_STATUS_LIST)
  EDC_PROPERTY_ACCESSORS(WaitTime, uint32_t, PROP_WAIT_TIME)
};

}  // namespace configurator
}  // namespace kel
