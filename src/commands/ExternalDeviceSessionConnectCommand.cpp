#include "commands/ExternalDeviceSessionConnectCommand.h"

#include "commands/CommandPropertyTags.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "messaging/DeviceVantorMessages.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceCommandHelper.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceSessionConnectCommand", "ExternalDevicePassFailCommand", "Connect Session",
              kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceSessionConnectCommand, EDC_SESSION_CONNECT_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Open session to connect to external device."},
    {Attr::RequireApplyToIL, "true"},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceSessionConnectCommand, CExternalDevicePassFailCommand, kClassTable)

namespace {

// Wait of a new command, in seconds.
constexpr uint32_t kInitialWaitTimeSec = 180;

}  // namespace

CExternalDeviceSessionConnectCommand::CExternalDeviceSessionConnectCommand() {
  m_responseHandler = ResponseHandler(this, &CExternalDeviceSessionConnectCommand::OnMsgResponse);
}

// Clearing first keeps a repeated call from adding the project twice. Without an active project
// the list stays empty and the result is still true.
bool CExternalDeviceSessionConnectCommand::OnInit() {
  GetHandleList().Clear();
  if (auto* project = ::kel::framework::CProject::GetCurrentActiveInstance())
    GetHandleList().Add(project->GetObjectHandle());
  SetWaitTime(kInitialWaitTimeSec);
  return true;
}

bool CExternalDeviceSessionConnectCommand::DoPassFailRun() {
  return RunForEachSession(
      GetConstHandleList(), GetWaitTime(), EndLog::BeforeCheck,
      [this](CExternalDeviceSession* session, CExternalDeviceCommandHelper& engine) {
        if (session->GetIsStarted()) {
          session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
          return;
        }
        // Brings the device up to date; the start goes out even when that apply ended early.
        ::kel::framework::CScriptable* device = session->GetParent();
        ApplyDevice(device);
        // Without a connection the start would be refused with no word of why; the messenger's reason
        // names the Device Vantor and what stopped it.
        if (auto* messenger = dynamic_cast<::kel::core::CExternalDevice*>(device);
            messenger != nullptr && !messenger->IsConnected() && !messenger->LastConnectionError().empty()) {
          // This run's failure, not one an earlier command left.
          session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_PENDING);
          RecordFailedReply(session, messenger->LastConnectionError());
          return;
        }

        lynrpc::Message request;
        BuildStartSessionMessage(request, session->GetObjectHandle(), GetWaitTime());
        engine.SendAsyncMessage(session, request, &m_responseHandler, nullptr, FailedReplyRecorder());
      });
}

void CExternalDeviceSessionConnectCommand::OnMsgResponse(CExternalDeviceSession* session,
                                                         lynrpc::Message* reply, void* context) {
  (void)context;
  const ReturnReply outcome = ReadReturnReply(*reply);
  if (outcome.ok) {
    session->SetIsStartedState(true);
    SetStatus("Command Successful");
    session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
  } else {
    session->SetIsStartedState(false);
    RecordFailedReply(session, outcome.errorInfo);
  }
}

}  // namespace configurator
}  // namespace kel
