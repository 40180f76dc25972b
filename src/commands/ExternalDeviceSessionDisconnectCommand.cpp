#include "commands/ExternalDeviceSessionDisconnectCommand.h"

#include "commands/CommandPropertyTags.h"
#include "frame/Logging.h"
#include "kelhost/Project.h"
#include "messaging/DeviceVantorMessages.h"
#include "messaging/ExternalDeviceCommandHelper.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceSessionDisconnectCommand", "ExternalDevicePassFailCommand",
              "Disconnect Session ", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceSessionDisconnectCommand,
                  EDC_SESSION_DISCONNECT_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Disconnect session to external device."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceSessionDisconnectCommand, CExternalDevicePassFailCommand, kClassTable)

namespace {

// Wait of a new command, in seconds; it replaces the meta-data default.
constexpr uint32_t kInitialWaitTimeSec = 180;

}  // namespace

CExternalDeviceSessionDisconnectCommand::CExternalDeviceSessionDisconnectCommand() {
  m_responseHandler = ResponseHandler(this, &CExternalDeviceSessionDisconnectCommand::OnMsgResponse);
}

// Clearing first leaves the active project as the single entry, however often this is called. With
// no active project the list is empty and the call still returns true.
bool CExternalDeviceSessionDisconnectCommand::OnInit() {
  GetHandleList().Clear();
  if (auto* project = ::kel::framework::CProject::GetCurrentActiveInstance())
    GetHandleList().Add(project->GetObjectHandle());
  SetWaitTime(kInitialWaitTimeSec);
  return true;
}

bool CExternalDeviceSessionDisconnectCommand::DoPassFailRun() {
  return RunForEachSession(GetConstHandleList(), GetWaitTime(), EndLog::AfterCheck,
                           [this](CExternalDeviceSession* session, CExternalDeviceCommandHelper& engine) {
                             // Nothing is sent for a session that is not open, so its success has
                             // to be set here rather than by the reply handler.
                             if (!session->GetIsStarted()) {
                               session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
                               return;
                             }
                             // Closed whatever the reply: the observers stop their subscriptions now.
                             session->SetIsStartedState(false);
                             lynrpc::Message request;
                             // The flag is already false here, so if the stop fails, a second run
                             // finds the session closed and reports success without sending
                             // another request.
                             BuildStopSessionMessage(request, session->GetObjectHandle(), GetWaitTime());
                             engine.SendAsyncMessage(session, request, &m_responseHandler, nullptr);
                           });
}

// A null reply is only logged, and leaves the session's command status as it was.
void CExternalDeviceSessionDisconnectCommand::OnMsgResponse(CExternalDeviceSession* session,
                                                            lynrpc::Message* reply, void* context) {
  (void)context;
  EDC_LOG_DEBUG(GetName() << "::OnMsgResponse: Begin.");
  if (reply != nullptr) RecordReturnReply(session, reply);
  EDC_LOG_DEBUG(GetName() << "::OnMsgResponse: End.");
}

}  // namespace configurator
}  // namespace kel
