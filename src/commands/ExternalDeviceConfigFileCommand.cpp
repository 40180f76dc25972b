#include "commands/ExternalDeviceConfigFileCommand.h"

#include <memory>

#include "environment/EDCFtpServer.h"
#include "environment/EDCTftpServer.h"
#include "frame/LiveObject.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceCommandHelper.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::core::CExternalDevice;
using ::kel::framework::CCommandErrorException;
using ::kel::framework::ConvertToType;

// Wait of a new command, in seconds.
constexpr uint32_t kInitialWaitTimeSec = 180;
// Time the servers get to come up, and to go down.
constexpr uint32_t kServerSettleMs = 1000;
constexpr const char kEmptyHandleText[] = " The handle shouldn't be empty.";
constexpr const char kInvalidSessionText[] = " The Session handle is invalid.";

// Sleeps with the task hold released, so that other tasks and replies go on.
void Settle() { ::kel::framework::CTaskManager::Instance().CtmYield(kServerSettleMs); }

// Stops both servers and lets them go down; also when the run ends with an exception.
class FileServersUp {
 public:
  FileServersUp() {
    CEDCTftpServer::GetInstance().StartServer();
    CEDCFtpServer::GetInstance().StartServer();
    Settle();
  }
  ~FileServersUp() { Stop(); }
  // Runs its work once: after an explicit call the destructor returns at once and does not wait a
  // second 1000 ms.
  void Stop() {
    if (m_stopped) return;
    m_stopped = true;
    CEDCTftpServer::GetInstance().StopServer();
    CEDCFtpServer::GetInstance().StopServer();
    Settle();
  }

 private:
  bool m_stopped = false;
};

}  // namespace

// The traits are copied, but their text pointers are not, so the strings must outlive the command.
CExternalDeviceConfigFileCommand::CExternalDeviceConfigFileCommand(const Traits& traits) : m_traits(traits) {
  m_responseHandler = ResponseHandler(this, &CExternalDeviceConfigFileCommand::OnMsgResponse);
}

::kel::framework::StcHandle CExternalDeviceConfigFileCommand::SessionHandle() const {
  return Get<::kel::framework::StcHandle>(m_traits.sessionProp);
}

uint32_t CExternalDeviceConfigFileCommand::WaitTimeSec() const {
  return Get<uint32_t>(m_traits.waitTimeProp);
}

bool CExternalDeviceConfigFileCommand::OnInit() {
  Set(m_traits.waitTimeProp, kInitialWaitTimeSec);
  return true;
}

bool CExternalDeviceConfigFileCommand::Validate(::kel::framework::CBaseValidationContext& ctx) {
  m_targetSession = ::kel::framework::NULL_STCHANDLE;
  const char* error = nullptr;
  if (Get<std::string>(m_traits.fileProp).empty()) {
    error = m_traits.emptyFileText;
  } else if (::kel::framework::CHandleRegistry::FindObject(SessionHandle()) == nullptr) {
    error = kEmptyHandleText;
  } else if (FindLive<CExternalDeviceSession>(SessionHandle()) == nullptr) {
    error = kInvalidSessionText;
  }
  if (error != nullptr) {
    ctx.AddValidationError(std::string("ExternalDeviceConfigFileCommand.cpp:") + std::to_string(__LINE__),
                           GetName() + " :" + error);
    return false;
  }
  m_targetSession = SessionHandle();
  return true;
}

bool CExternalDeviceConfigFileCommand::DoPassFailRun() {
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: Begin.");
  m_commandErrorText.clear();

  // The session Validate found; it may have gone since.
  auto* session = FindLive<CExternalDeviceSession>(m_targetSession);
  if (session == nullptr) throw CCommandErrorException(kInvalidSessionText);
  auto* device = ConvertToType<CExternalDevice>(session->GetParent());
  ApplyDevice(device);

  const ::kel::framework::StcHandle deviceHandle =
      device != nullptr ? device->GetObjectHandle() : ::kel::framework::NULL_STCHANDLE;

  // One run at a time owns the process-wide servers.
  CEDCFileServerRunLock runLock;
  auto engine = std::make_unique<CExternalDeviceCommandHelper>();
  {
    FileServersUp servers;
    // Other tasks ran while the servers came up.
    session = FindLive<CExternalDeviceSession>(m_targetSession);
    const std::string testCase =
        session != nullptr ? CExternalDeviceOption::GetTemplateFileName(session, m_traits.commandType)
                           : std::string();
    if (testCase.empty()) {
      servers.Stop();
      device = ConvertToType<CExternalDevice>(::kel::framework::CHandleRegistry::FindObject(deviceHandle));
      FailUnmappedTestCase(m_traits.commandType, device);
    }

    lynrpc::Message request;
    BuildRequest(request, session->GetObjectHandle(), testCase,
                 CExternalDeviceOption::GetLocaHostIPAddress());
    engine->m_waitTime = WaitTimeSec();
    engine->SendAsyncMessage(session, request, &m_responseHandler, nullptr, FailedReplyRecorder());
    engine->Execute();
  }

  // The servers are down before the outcome is judged.
  bool completed = engine->m_isCompleted;
  session = FindLive<CExternalDeviceSession>(m_targetSession);
  if (completed && session == nullptr) {
    SetPassFailState(PASS_FAIL_STATE_FAILED);
    throw CCommandErrorException(kInvalidSessionText);
  }
  ExternalDeviceSessionSet sessions;
  if (session != nullptr) sessions.insert(session);
  CheckCmdResult(sessions, completed, engine->GetErrorText());
  EDC_LOG_DEBUG(GetName() << "::DoPassFailRun: End.");
  return completed;
}

void CExternalDeviceConfigFileCommand::OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                     void* context) {
  (void)context;
  RecordReturnReply(session, *reply);
}

}  // namespace configurator
}  // namespace kel
