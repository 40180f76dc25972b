#include "commands/ExternalDeviceSessionConnectCommand.h"

#include "commands/CommandPropertyTags.h"
#include "kelhost/ExternalDevice.h"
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
        if (auto* assistant = device ? ::kel::framework::ConvertToType<CExternalDeviceAssistant>(
                                           device->GetObject(CExternalDeviceAssistant::CLASS_ID))
                                     : nullptr)
          assistant->OnApply();
        // Without a connection the start would be refused with no word of why.
        if (auto* messenger = dynamic_cast<::kel::core::CExternalDevice*>(device);
            messenger != nullptr && !messenger->IsConnected() && !messenger->LastConnectionError().empty()) {
          m_commandErrorText +=
              " Session " + session->GetName() +
              " got error:cannot connect to the Device Vantor: " + messenger->LastConnectionError();
          session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_FAILED);
          return;
        }

        lynrpc::Message request;
        BuildStartSessionMessage(request, session->GetObjectHandle(), GetWaitTime());
        engine.SendAsyncMessage(session, request, &m_responseHandler, nullptr);
      });
}

void CExternalDeviceSessionConnectCommand::OnMsgResponse(CExternalDeviceSession* session,
                                                         lynrpc::Message* reply, void* context) {
  (void)context;
  if (session == nullptr || reply == nullptr) return;
  bool ret = false;
  std::string errorInfo;
  ReadReturnReply(*reply, ret, errorInfo);
  if (ret) {
    session->SetIsStartedState(true);
    SetStatus("Command Successful");
    session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
  } else {
    session->SetIsStartedState(false);
    m_commandErrorText += " Session " + session->GetName() + " got error:" + errorInfo;
    session->FailCommand(errorInfo);
  }
}

}  // namespace configurator
}  // namespace kel
