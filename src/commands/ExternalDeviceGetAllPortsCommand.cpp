#include "commands/ExternalDeviceGetAllPortsCommand.h"

#include <exception>
#include <memory>
#include <vector>

#include "commands/CommandPropertyTags.h"
#include "commands/ExternalDeviceSessionDisconnectCommand.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ScriptableCreator.h"
#include "messaging/DeviceVantorMessages.h"
#include "messaging/ExternalDeviceCommandHelper.h"
#include "options/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceGetAllPortsCommand",
                                               "ExternalDevicePassFailCommand", "Get Ports", kCreatableClass);

constexpr SparsePropertyTagTable kPortNameListTags =
    SparsePropertyTags("PortNameList", "Port Name List", "string", nullptr, "0", "unbounded", "output",
                       "instant", {"true", "true", "false", nullptr, nullptr});

constexpr SparsePropertyTagTable kPortStatusListTags =
    SparsePropertyTags("PortStatusList", " Status of Port", "string", nullptr, "0", "unbounded", "output",
                       "instant", {"true", "true", "false", nullptr, nullptr});

constexpr CommandTagTable kWaitTimeTags = WaitTimeTags("120");

const PropertyDef kProperties[] = {
    {CExternalDeviceGetAllPortsCommand::PROP_SESSION, kSessionTags.data(), {}, kSessionHandleTypes},
    {CExternalDeviceGetAllPortsCommand::PROP_PORT_NAME_LIST, kPortNameListTags.data(), {}, {}},
    {CExternalDeviceGetAllPortsCommand::PROP_PORT_STATUS_LIST, kPortStatusListTags.data(), {}, {}},
    {CExternalDeviceGetAllPortsCommand::PROP_WAIT_TIME, kWaitTimeTags.data(), {}, kWaitTimeAttributes},
};

const AttributeDef kClassAttributes[] = {
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Get ports information from external device."},
};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, kClassAttributes};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceGetAllPortsCommand, CExternalDevicePassFailCommand, kClassTable)

namespace {

using ::kel::core::CExternalDevice;
using ::kel::framework::CCommandErrorException;
using ::kel::framework::ConvertToType;

// Wait of a new command, in seconds.
constexpr uint32_t kInitialWaitTimeSec = 120;
constexpr uint8_t kCommandType = CExternalDeviceOption::GET_ALLPORTS;
constexpr const char kInvalidSessionText[] =
    "The handle shouldn't be empty for CExternalDeviceGetAllPortsCommand.";

// Closes a session this run opened, through a standalone disconnect command run to its end.
void CloseSession(CExternalDeviceSession& session) {
  auto* command =
      ConvertToType<CExternalDeviceSessionDisconnectCommand>(::kel::framework::CScriptableCreator::Create(
          CExternalDeviceSessionDisconnectCommand::GetMetaClassStatic()));
  if (command == nullptr) return;
  command->Reset();
  command->GetHandleList().Clear();
  command->GetHandleList().Add(session.GetObjectHandle());
  command->Execute(false);
  command->MarkDelete(true, true);
}

}  // namespace

CExternalDeviceGetAllPortsCommand::CExternalDeviceGetAllPortsCommand() {
  m_responseHandler = ResponseHandler(this, &CExternalDeviceGetAllPortsCommand::OnMsgResponse);
}

bool CExternalDeviceGetAllPortsCommand::OnInit() {
  SetWaitTime(kInitialWaitTimeSec);
  return true;
}

bool CExternalDeviceGetAllPortsCommand::Validate(::kel::framework::CBaseValidationContext& ctx) {
  ::kel::framework::CScriptable* obj = ::kel::framework::CHandleRegistry::FindObject(GetSession());
  if (obj != nullptr && obj->IsTypeOf(CExternalDeviceSession::CLASS_ID) &&
      ConvertToType<CExternalDeviceSession>(obj) != nullptr)
    return true;
  ctx.AddValidationError(std::string("ExternalDeviceGetAllPortsCommand.cpp:") + std::to_string(__LINE__),
                         GetName() + " :" + kInvalidSessionText);
  SetStatus(kInvalidSessionText);
  SetPassFailState(PASS_FAIL_STATE_FAILED);
  return false;
}

bool CExternalDeviceGetAllPortsCommand::DoPassFailRun() {
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: Begin.");
  m_commandErrorText.clear();

  ::kel::framework::CBaseValidationContext ctx;
  ctx.SetGenerateActiveEvent(true);
  if (!Validate(ctx)) return false;

  auto* session =
      ConvertToType<CExternalDeviceSession>(::kel::framework::CHandleRegistry::FindObject(GetSession()));
  auto* device = ConvertToType<CExternalDevice>(session->GetParent());
  if (device != nullptr) {
    if (auto* assistant =
            ConvertToType<CExternalDeviceAssistant>(device->GetObject(CExternalDeviceAssistant::CLASS_ID)))
      assistant->OnApply();
  }

  const std::string testCase = CExternalDeviceOption::GetTemplateFileName(session, kCommandType);
  // A VMware session needs no recorded test case.
  if (session->GetSessionType() != CExternalDeviceSession::VMWARE && testCase.empty()) {
    SetPassFailState(PASS_FAIL_STATE_FAILED);
    const std::string text = ::kel::framework::ResourceFormatter(RES_NO_TEST_CASE_FILE)
                             << CExternalDeviceOption::GetCmdTypeName(kCommandType)
                             << (device != nullptr ? device->GetDeviceType() : std::string());
    SetStatus(text);
    throw CCommandErrorException(text);
  }

  bool openedHere = false;
  if (!session->GetIsStarted()) {
    if (!session->Connect()) {
      SetPassFailState(PASS_FAIL_STATE_FAILED);
      const std::string text = "failed to connect ExternalDevice with Session " + session->GetName();
      SetStatus(text);
      throw CCommandErrorException(text);
    }
    openedHere = true;
  }
  const ::kel::framework::StcHandle sessionHandle = session->GetObjectHandle();

  auto engine = std::make_unique<CExternalDeviceCommandHelper>();
  bool completed = false;
  try {
    engine->m_waitTime = GetWaitTime();
    lynrpc::Message request;
    BuildGetAllPortsMessage(request, sessionHandle, testCase, GetWaitTime());
    engine->SendAsyncMessage(session, request, &m_responseHandler, nullptr, FailedReplyRecorder());
    engine->Execute();

    completed = engine->m_isCompleted;
    CheckCmdResult(ExternalDeviceSessionSet{session}, completed, engine->GetErrorText());
    if (completed && device != nullptr) {
      const std::vector<std::string> names = GetConstPortNameList().GetItems();
      const std::vector<std::string> statuses = GetConstPortStatusList().GetItems();
      device->SetPortsInfo(names, statuses);
    }
  } catch (...) {
    // The session is left as the run found it, also when the run fails.
    engine.reset();
    if (openedHere) {
      if (auto* s = ConvertToType<CExternalDeviceSession>(
              ::kel::framework::CHandleRegistry::FindObject(sessionHandle)))
        CloseSession(*s);
    }
    throw;
  }
  if (openedHere) {
    if (auto* s = ConvertToType<CExternalDeviceSession>(
            ::kel::framework::CHandleRegistry::FindObject(sessionHandle)))
      CloseSession(*s);
  }

  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");
  return completed;
}

void CExternalDeviceGetAllPortsCommand::OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                      void* context) {
  (void)context;
  const GetAllPortsReply outcome = ReadGetAllPortsReply(*reply);
  if (!outcome.ok) {
    RecordFailedReply(session, outcome.errorInfo);
    return;
  }
  GetPortNameList().Set(outcome.portList);
  GetPortStatusList().Set(outcome.portStatusList);
  SetStatus("Command Successful");
  session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
}

}  // namespace configurator
}  // namespace kel
