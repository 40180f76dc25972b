#include "commands/ExternalDeviceSessionDisconnectCommand.h"

#include <memory>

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

const TagEntry kClassTags[] = {{"name", "ExternalDeviceSessionDisconnectCommand"},
                               {"baseClass", "ExternalDevicePassFailCommand"},
                               {"displayName", "Disconnect Session "},
                               {"canCreate", "true"},
                               {"isInternal", "false"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const TagEntry kHandleListTags[] = {
    {"name", "HandleList"},  {"displayName", "Project, ExternalDevice or ExternalDeviceSession handle list"},
    {"type", "handle"},      {"default", "0"},
    {"minOccurs", "1"},      {"maxOccurs", "unbounded"},
    {"category", "input"},   {"onModifyNotifyMode", "none"},
    {"isReadOnly", "false"}, {"noSave", "false"},
    {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kHandleListAttributes[] = {
    {Attr::ValidHandleTypes, "ExternalDevice,ExternalDeviceSession"}};

const TagEntry kWaitTimeTags[] = {{"name", "WaitTime"},    {"displayName", "Wait Time (second)"},
                                  {"type", "u32"},         {"default", "30"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceSessionDisconnectCommand::PROP_HANDLE_LIST, kHandleListTags, {}, kHandleListAttributes},
    {CExternalDeviceSessionDisconnectCommand::PROP_WAIT_TIME, kWaitTimeTags, {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Disconnect session to external device."},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceSessionDisconnectCommand, CExternalDevicePassFailCommand, kClassTable)

namespace {

// Wait of a new command, in seconds; it replaces the meta-data default.
constexpr uint32_t kInitialWaitTimeSec = 180;

}  // namespace

CExternalDeviceSessionDisconnectCommand::CExternalDeviceSessionDisconnectCommand() {
  m_responseHandler = ResponseHandler(this, &CExternalDeviceSessionDisconnectCommand::OnMsgResponse);
}

bool CExternalDeviceSessionDisconnectCommand::OnInit() {
  GetHandleList().Clear();
  if (auto* project = ::kel::framework::CProject::GetCurrentActiveInstance())
    GetHandleList().Add(project->GetObjectHandle());
  SetWaitTime(kInitialWaitTimeSec);
  return true;
}

bool CExternalDeviceSessionDisconnectCommand::DoPassFailRun() {
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: Begin.");
  m_commandErrorText.clear();

  ExternalDeviceSessionSet sessions;
  ::kel::framework::CBaseValidationContext ctx;
  ctx.SetGenerateActiveEvent(true);
  if (!GetSessionsFromHandleList(sessions, GetConstHandleList(), ctx, GetName())) return false;

  std::unique_ptr<CExternalDeviceCommandHelper> engine(new CExternalDeviceCommandHelper());
  engine->m_waitTime = GetWaitTime();
  for (CExternalDeviceSession* session : sessions) {
    if (!session->GetIsStarted()) {
      session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
      continue;
    }
    // Closed whatever the reply: the observers stop their subscriptions now.
    session->SetIsStartedState(false);
    lynrpc::Message request;
    BuildStopSessionMessage(request, session->GetObjectHandle(), GetWaitTime());
    engine->SendAsyncMessage(session, request, &m_responseHandler, nullptr);
  }
  engine->Execute();

  bool completed = engine->m_isCompleted;
  CheckCmdResult(sessions, completed, engine->GetErrorText());
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");
  return completed;
}

void CExternalDeviceSessionDisconnectCommand::OnMsgResponse(CExternalDeviceSession* session,
                                                            lynrpc::Message* reply, void* context) {
  (void)context;
  EDC_LOG_DEBUG(GetName() << "::OnMsgResponse: Begin.");
  if (session != nullptr && reply != nullptr) {
    bool ret = false;
    std::string errorInfo;
    ReadReturnReply(*reply, ret, errorInfo);
    if (ret) {
      SetStatus("Command Successful");
      session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
    } else {
      m_commandErrorText += " Session " + session->GetName() + " got error:" + errorInfo;
      session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_FAILED);
    }
  }
  EDC_LOG_DEBUG(GetName() << "::OnMsgResponse: End.");
}

}  // namespace configurator
}  // namespace kel
