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
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceCommandHelper.h"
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
// Selects the mapped test case and also names the command in the error raised when no file is
// mapped.
constexpr uint8_t kCommandType = CExternalDeviceOption::GET_ALLPORTS;
constexpr const char kInvalidSessionText[] =
    "The handle shouldn't be empty for CExternalDeviceGetAllPortsCommand.";

// The session of `handle`, or null. Unlike FindLive, it finds a session being deleted too.
CExternalDeviceSession* FindSession(::kel::framework::StcHandle handle) {
  return ConvertToType<CExternalDeviceSession>(::kel::framework::CHandleRegistry::FindObject(handle));
}

// Closes the session at the end of the run when the run opened it, through a standalone disconnect command
// run to its end; also when the run fails. Declared before the run's engine, so that a failed run drops the
// engine's outstanding replies first.
class CloseIfOpenedHere {
 public:
  explicit CloseIfOpenedHere(::kel::framework::StcHandle session) : m_session(session) {}
  ~CloseIfOpenedHere() {
    try {
      Close();
    } catch (const std::exception& e) {
      EDC_LOG_WARN("closing session " << m_session << " after a failed run failed: " << e.what());
    } catch (...) {
      EDC_LOG_WARN("closing session " << m_session << " after a failed run failed");
    }
  }
  CloseIfOpenedHere(const CloseIfOpenedHere&) = delete;
  CloseIfOpenedHere& operator=(const CloseIfOpenedHere&) = delete;

  void Opened() { m_opened = true; }
  void Close() {
    if (!m_opened) return;
    m_opened = false;
    // The run gave up the task hold; the session may be gone.
    if (FindSession(m_session) == nullptr) return;
    auto* command =
        ConvertToType<CExternalDeviceSessionDisconnectCommand>(::kel::framework::CScriptableCreator::Create(
            CExternalDeviceSessionDisconnectCommand::GetMetaClassStatic()));
    if (command == nullptr) return;
    command->Reset();
    command->GetHandleList().Clear();
    command->GetHandleList().Add(m_session);
    command->Execute(false);
    command->MarkDelete(true, true);
  }

 private:
  const ::kel::framework::StcHandle m_session;
  bool m_opened = false;
};

}  // namespace

CExternalDeviceGetAllPortsCommand::CExternalDeviceGetAllPortsCommand() {
  // The handler is a member, so the address passed to SendAsyncMessage stays valid beyond the
  // local scope of a run.
  m_responseHandler = ResponseHandler(this, &CExternalDeviceGetAllPortsCommand::OnMsgResponse);
}

bool CExternalDeviceGetAllPortsCommand::OnInit() {
  SetWaitTime(kInitialWaitTimeSec);
  return true;
}

bool CExternalDeviceGetAllPortsCommand::Validate(::kel::framework::CBaseValidationContext& ctx) {
  if (FindSession(GetSession()) != nullptr) return true;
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

  CExternalDeviceSession* session = FindSession(GetSession());
  auto* device = ConvertToType<CExternalDevice>(session->GetParent());
  ApplyDevice(device);

  const std::string testCase = CExternalDeviceOption::GetTemplateFileName(session, kCommandType);
  // A VMware session needs no recorded test case.
  if (session->GetSessionType() != CExternalDeviceSession::VMWARE && testCase.empty())
    FailUnmappedTestCase(kCommandType, device);

  const ::kel::framework::StcHandle sessionHandle = session->GetObjectHandle();
  CloseIfOpenedHere closer(sessionHandle);
  if (!session->GetIsStarted()) {
    if (!session->Connect()) {
      SetPassFailState(PASS_FAIL_STATE_FAILED);
      // The text below has no room for why; the start's own failure says it.
      if (!session->GetCommandFailure().empty())
        EDC_USER_LOG_ERROR("Session " << session->GetName()
                                      << " could not be opened: " << session->GetCommandFailure());
      const std::string text = "failed to connect ExternalDevice with Session " + session->GetName();
      SetStatus(text);
      throw CCommandErrorException(text);
    }
    closer.Opened();
  }

  auto engine = std::make_unique<CExternalDeviceCommandHelper>();
  engine->m_waitTime = GetWaitTime();
  lynrpc::Message request;
  BuildGetAllPortsMessage(request, sessionHandle, testCase, GetWaitTime());
  engine->SendAsyncMessage(session, request, &m_responseHandler, nullptr, FailedReplyRecorder());
  engine->Execute();

  bool completed = engine->m_isCompleted;
  CheckCmdResult(ExternalDeviceSessionSet{session}, completed, engine->GetErrorText());
  if (completed && device != nullptr) {
    const std::vector<std::string> names = GetConstPortNameList().GetItems();
    const std::vector<std::string> statuses = GetConstPortStatusList().GetItems();
    device->SetPortsInfo(names, statuses);
  }
  closer.Close();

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
