#include "commands/ExternalDeviceSessionConnectCommand.h"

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

const TagEntry kClassTags[] = {{"name", "ExternalDeviceSessionConnectCommand"},
                               {"baseClass", "ExternalDevicePassFailCommand"},
                               {"displayName", "Connect Session"},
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
                                  {"type", "u32"},         {"default", "180"},
                                  {"minOccurs", "1"},      {"maxOccurs", "1"},
                                  {"category", "input"},   {"onModifyNotifyMode", "none"},
                                  {"isReadOnly", "false"}, {"noSave", "false"},
                                  {"isInternal", "false"}, {nullptr, nullptr}};
const AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

const PropertyDef kProperties[] = {
    {CExternalDeviceSessionConnectCommand::PROP_HANDLE_LIST, kHandleListTags, {}, kHandleListAttributes},
    {CExternalDeviceSessionConnectCommand::PROP_WAIT_TIME, kWaitTimeTags, {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Open session to connect to external device."},
    {Attr::RequireApplyToIL, "true"},
};

const ClassTable kClassTable = {kClassTags, {}, kProperties, {}, kClassAttributes};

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
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: Begin.");
  m_commandErrorText.clear();

  ExternalDeviceSessionSet sessions;
  ::kel::framework::CBaseValidationContext ctx;
  ctx.SetGenerateActiveEvent(true);
  if (!GetSessionsFromHandleList(sessions, GetConstHandleList(), ctx, GetName())) return false;

  std::unique_ptr<CExternalDeviceCommandHelper> engine(new CExternalDeviceCommandHelper());
  engine->m_waitTime = GetWaitTime();
  for (CExternalDeviceSession* session : sessions) {
    if (session->GetIsStarted()) {
      session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
      continue;
    }
    // Brings the device up to date; the start goes out even when that apply ended early.
    ::kel::framework::CScriptable* device = session->GetParent();
    if (auto* assistant = device ? ::kel::framework::ConvertToType<CExternalDeviceAssistant>(
                                       device->GetObject(CExternalDeviceAssistant::CLASS_ID))
                                 : nullptr)
      assistant->OnApply();

    lynrpc::Message request;
    BuildStartSessionMessage(request, session->GetObjectHandle(), GetWaitTime());
    engine->SendAsyncMessage(session, request, &m_responseHandler, nullptr);
  }
  engine->Execute();
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");

  bool completed = engine->m_isCompleted;
  CheckCmdResult(sessions, completed, engine->GetErrorText());
  return completed;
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
    session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_FAILED);
  }
}

}  // namespace configurator
}  // namespace kel
