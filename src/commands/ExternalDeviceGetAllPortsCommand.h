#pragma once
// Lists the ports of one session's device with their status texts and hands them to the device. Made by the
// host's sequencer and run on a command task under the task hold; its reply handler runs on the RPC reply
// thread during the run's wait. A session it finds closed is opened for the run and closed again.
#include <cstdint>
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_GET_ALL_PORTS_COMMAND_PROPERTIES(VALUE, LIST)                                                 \
  VALUE(Session, PROP_SESSION, meta::Handle, 0x3101F003, SessionInput(), {}, kSessionHandleTypes)         \
  LIST(PortNameList, PROP_PORT_NAME_LIST, std::string, 0x3101F004, Output("Port Name List"), {}, {})      \
  LIST(PortStatusList, PROP_PORT_STATUS_LIST, std::string, 0x3101F005, Output(" Status of Port"), {}, {}) \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x3101F006, WaitTimeInput("120"), {}, kWaitTimeAttributes)

class EDC_API CExternalDeviceGetAllPortsCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101F000;
  EDC_PROPERTY_MEMBERS(EDC_GET_ALL_PORTS_COMMAND_PROPERTIES)

  CExternalDeviceGetAllPortsCommand();
  ~CExternalDeviceGetAllPortsCommand() override = default;

  // WaitTime 120.
  bool OnInit() override;
  // True when Session names a session; otherwise reports the error and fails the pass/fail state.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;
  bool DoPassFailRun() override;
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) override;
};

}  // namespace configurator
}  // namespace kel
