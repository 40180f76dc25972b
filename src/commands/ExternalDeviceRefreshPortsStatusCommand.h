#pragma once
// Refreshes the status of the listed external-device ports, one request per session that owns some of them.
// Made by the host's sequencer and run on a command task under the task hold; its reply handler runs on the
// RPC reply thread during the run's wait and sets the ports' status texts from there.
#include <cstdint>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/Command.h"
#include "lynrpc/lynrpc.h"
#include "messaging/ResponseHandler.h"

namespace kel {
namespace configurator {

class CExternalDeviceSession;

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_REFRESH_PORTS_STATUS_COMMAND_PROPERTIES(VALUE, LIST)                                 \
  LIST(HandleList, PROP_HANDLE_LIST, meta::Handle, 0x31020004,                                   \
       HandleListInput("ExternalDevicePort handle list"), {}, HandleTypes("ExternalDevicePort")) \
  VALUE(WaitTime, PROP_WAIT_TIME, uint32_t, 0x31020005, WaitTimeInput("180"), {}, kWaitTimeAttributes)

class EDC_API CExternalDeviceRefreshPortsStatusCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31020000;
  EDC_PROPERTY_MEMBERS(EDC_REFRESH_PORTS_STATUS_COMMAND_PROPERTIES)

  CExternalDeviceRefreshPortsStatusCommand();
  ~CExternalDeviceRefreshPortsStatusCommand() override = default;

  // Nothing to check: handles that name no port are skipped by the run.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;
  void DoRun() override;
  // One session's reply; `context` is the run's list of the port handles of that request.
  void OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context);

 private:
  ResponseHandler m_responseHandler;
};

}  // namespace configurator
}  // namespace kel
