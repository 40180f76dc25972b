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

// What the run found: read-only, not saved, possibly empty, reported at once.
constexpr SparsePropertyForm Output(const char* displayName) {
  return Sparse(displayName, nullptr, "0", "output", "instant", Flags("true", "true", "false"));
}

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceGetAllPortsCommand, EDC_GET_ALL_PORTS_COMMAND_PROPERTIES)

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
    engine->SendAsyncMessage(session, request, &m_responseHandler, nullptr);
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
  if (session == nullptr) return;
  bool ok = false;
  std::string errorInfo;
  std::vector<std::string> ports;
  std::vector<std::string> statuses;
  try {
    if (reply == nullptr) throw ::kel::framework::CKelRunTimeError("no reply message");
    ReadReturnReply(*reply, ok, errorInfo);
    // A failed reply need not carry the lists (a lost connection answers with Return and ErrorInfo only).
    if (ok) ReadGetAllPortsReply(*reply, ok, errorInfo, ports, statuses);
  } catch (const std::exception& e) {
    ok = false;
    errorInfo = std::string("Malformed reply from the Device Vantor: ") + e.what();
  }

  if (ok) {
    GetPortNameList().Set(ports);
    GetPortStatusList().Set(statuses);
    SetStatus("Command Successful");
    session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
  } else {
    m_commandErrorText += " Session " + session->GetName() + " got error:" + errorInfo;
    session->FailCommand(errorInfo);
  }
}

}  // namespace configurator
}  // namespace kel
