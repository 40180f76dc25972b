// The session's configuration on the Device Vantor: what DoApply sends, the replies, Connect and the port
// validator.
#include <memory>
#include <vector>

#include "frame/ClassIds.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/PassFailCommand.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/ValidatorRegistry.h"
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"
#include "sessions/ExternalDeviceCommandHelper.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::core::CExternalDevice;
using ::kel::core::CExternalDevicePort;
using ::kel::framework::CScriptable;

// Configuration requests wait this long for their reply, in seconds.
constexpr uint32_t kConfigWaitTimeSec = 180;

// For this device type FindSessionTestCases swaps the start file for one of the two demo files
// below, whatever template is configured.
constexpr const char kDemoDeviceType[] = "DemoDUT";
// A bare file name: UpdateTestCaseFile joins it to the directory of the template it replaces.
constexpr const char kDemoTelnetConnectFile[] = "demotelnetconnection.vxtc";
constexpr const char kDemoSshConnectFile[] = "demosshconnection.vxtc";
constexpr const char kSimulatedKey[] = "DeviceConfigurator.simulated";
// A session type without a connect test case (VMware, dummy).
constexpr int kNoConnectCommand = -1;

// The port validator, registered at load.
struct PortValidatorRegistration {
  // Runs during static initialization, so the validator is registered before any apply can ask for
  // it.
  PortValidatorRegistration() {
    ::kel::framework::ValidatorRegistry::Instance().RegisterValidator(
        "ExternalDevice", "ExternalDevice", CExternalDevicePort::CLASS_ID,
        &CExternalDeviceSession::OnPortValidateConfig, false);
  }
};
// Nothing reads this object; it exists for its constructor's side effect, and removing it would
// leave OnPortValidateConfig unregistered.
const PortValidatorRegistration s_portValidatorRegistration;

// Accepts a null device and then returns null, so callers test just the final result.
CExternalDeviceSession* SessionOf(const CScriptable* device) {
  return device ? ::kel::framework::ConvertToType<CExternalDeviceSession>(
                      device->GetObject(CExternalDeviceSession::CLASS_ID))
                : nullptr;
}

// A configuration reply the library cannot read counts as a failed one, with the library's text.
template <typename Reply>
Reply ReadConfigReply(const lynrpc::Message& reply, Reply (*read)(const lynrpc::Message&)) {
  try {
    return read(reply);
  } catch (const std::exception& e) {
    Reply failed;
    failed.errorInfo = e.what();
    return failed;
  }
}

}  // namespace

// A refused send leaves its reason with the engine's failure, a failed reply in m_lastError.
const std::string& CExternalDeviceSession::ConfigFailure() const {
  // The reply handlers set the failed status without calling FailCommand, so a failed reply leaves
  // the command failure as it was and its text is found in m_lastError.
  return GetCommandFailure().empty() ? m_lastError : GetCommandFailure();
}

// The result is the pass state of the connect command; SessionStatus is read at the start but not
// again afterwards.
bool CExternalDeviceSession::Connect() {
  EDC_LOG_DEBUG("CExternalDeviceSession::Connect: Begin.");
  if (GetIsStarted()) return true;

  auto* command = ::kel::framework::ConvertToType<::kel::framework::CPassFailCommand>(
      ::kel::framework::CScriptableCreator::Create(ids::SESSION_CONNECT_COMMAND));
  if (command == nullptr) return false;
  // The command works on a list of handles; clearing it first makes this session its sole entry.
  command->GetCollection<uint32_t>(ids::SESSION_CONNECT_COMMAND_HANDLE_LIST).Clear();
  command->GetCollection<uint32_t>(ids::SESSION_CONNECT_COMMAND_HANDLE_LIST).Add(GetObjectHandle());
  command->Execute(false);
  const bool passed =
      command->GetPassFailState() == ::kel::framework::CPassFailCommand::PASS_FAIL_STATE_PASSED;
  if (passed) EDC_LOG_DEBUG("CExternalDeviceSession::Connect: End.");
  // Reached after a pass and after a failure alike. The pass state is copied out before this call,
  // since the command must not be used once it is marked.
  command->MarkDelete();
  return passed;
}

// The configuration goes first and gates the ports: if it fails, no ports request is sent. When
// just the ports changed, the first block is skipped and the ports go alone.
void CExternalDeviceSession::DoApply(::kel::framework::ApplyContext& ctx) {
  EDC_LOG_DEBUG("CExternalDeviceSession::DoApply: Begin.");
  if (m_configChanged) {
    // Both flags stay set, so the next apply sends both again.
    if (!SendConfigSessionMessage()) return;
    // Cleared only after an accepted reply, so a refused or timed-out configuration remains
    // pending.
    m_configChanged = false;
    ctx.AddProcessedObject(this, false);
  }
  if (m_portsChanged && SendConfigPortsMessage()) {
    // Iterates over a copy, because a delegate may register or unregister delegates while it runs,
    // which could invalidate an iterator into the member set. Such changes count from the next
    // firing.
    const std::set<EdcSessionDelegate> delegates = m_portDelegates;
    for (const EdcSessionDelegate& d : delegates) d();
    if (CScriptable* device = GetParent()) {
      // Reports the modified ports to the apply as handled. Inactive ports are included here,
      // although SendConfigPortsMessage leaves them out of the request.
      for (CScriptable* port : device->GetObjects(CExternalDevicePort::CLASS_ID))
        if (port->GetObjectState() != ::kel::framework::STATE_CLEAN) ctx.AddProcessedObject(port, false);
    }
  }
  m_portsChanged = false;
  EDC_LOG_DEBUG("CExternalDeviceSession::DoApply: End.");
}

// Static because the registry calls it per port: the session is found by going from the port up to
// its device and down to the device's session. It sends nothing; DoApply acts on the flag later.
void CExternalDeviceSession::OnPortValidateConfig(::kel::framework::ValidationContext& ctx) {
  EDC_LOG_DEBUG("CExternalDeviceSession::OnPortValidateConfig: Begin.");
  auto* port = ::kel::framework::ConvertToType<CExternalDevicePort>(ctx.GetCurrentObject());
  CScriptable* device = port ? ::kel::framework::ConvertToType<CExternalDevice>(port->GetParent()) : nullptr;
  CExternalDeviceSession* session = SessionOf(device);
  // A session can be found only through a non-null port, so the first test also covers the
  // dereference of port in the second.
  if (session != nullptr && port->GetObjectState() != ::kel::framework::STATE_CLEAN)
    session->m_portsChanged = true;
  EDC_LOG_DEBUG("CExternalDeviceSession::OnPortValidateConfig: End.");
}

bool CExternalDeviceSession::SendConfigSessionMessage() {
  EDC_LOG_DEBUG(GetName() << "::SendConfigSessionMessage: Begin.");
  auto* device = ::kel::framework::ConvertToType<CExternalDevice>(GetParent());
  if (device == nullptr) return false;

  // A stored privileged password is left out of the request while the privilege is disabled.
  const std::string privilegedPassword = device->GetEnablePrivilege() ? device->GetPrivilegedPassword() : "";
  const std::string deviceType = device->GetDeviceType();
  // Must come before FillSessionConfig, which copies IsSimulated into the request values.
  ApplySimulatedSetting();

  SessionConfigValues config;
  const int connectCommandType = FillSessionConfig(config);
  std::string startFile, stopFile;
  // A missing test case stops here, before anything is sent, and DoApply keeps its flags.
  if (!FindSessionTestCases(connectCommandType, deviceType, startFile, stopFile)) return false;

  lynrpc::Message request;
  BuildConfigSessionMessage(request, GetObjectHandle(), GetName(),
                            CExternalDeviceOption::GetSessionProfile(deviceType, config.sessionType),
                            startFile, stopFile, device->GetHostName().ToString(), config,
                            privilegedPassword);
  const bool result =
      SendConfigRequest(request, &CExternalDeviceSession::OnConfigSessionResponse, "Config session ", *this);
  EDC_LOG_DEBUG(GetName() << "::SendConfigSessionMessage: End.");
  return result;
}

void CExternalDeviceSession::ApplySimulatedSetting() {
  const std::string simulated = ::kel::framework::KelSystemConfiguration::GetKey(kSimulatedKey, "false");
  // The comparison is exact: "TRUE" or "1" leaves the session's own IsSimulated value untouched.
  if (simulated == "true") {
    EDC_LOG_DEBUG(GetName() << " IniFile Simulated " << simulated);
    // Never set back: a session once simulated stays so.
    SetIsSimulated(true);
  }
  EDC_LOG_DEBUG(GetName() << " IsSimulated " << (GetIsSimulated() ? 1 : 0));
}

// Copies just the fields that the session type uses; the others keep the defaults of
// SessionConfigValues. The returned command type later selects the start test case.
int CExternalDeviceSession::FillSessionConfig(SessionConfigValues& config) const {
  config.sessionType = GetSessionType();
  config.sessionStatus = GetSessionStatus();
  config.isSimulated = GetIsSimulated();
  switch (config.sessionType) {
    case TELNET:
      config.userName = GetUserName();
      config.password = GetPassword();
      config.port = GetPort();
      return CExternalDeviceOption::TELNET_SESSION_CONNECT;
    case SSH:
      config.userName = GetUserName();
      config.password = GetPassword();
      config.port = GetPort();
      config.sshVersion = GetSshVersion();
      config.sshAuthentication = GetSshAuthentication();
      return CExternalDeviceOption::SSH_SESSION_CONNECT;
    // Credentials are sent, but Port is not copied for this type.
    case VMWARE:
      config.userName = GetUserName();
      config.password = GetPassword();
      return kNoConnectCommand;
    // DUMMY and unknown values end here with just type, status and the simulated flag filled in.
    default:
      return kNoConnectCommand;
  }
}

bool CExternalDeviceSession::FindSessionTestCases(int connectCommandType, const std::string& deviceType,
                                                  std::string& startFile, std::string& stopFile) {
  // Types without a connect command skip the next block, so the file must already be empty for the
  // check further down.
  startFile.clear();
  if (connectCommandType != kNoConnectCommand) {
    startFile = CExternalDeviceOption::GetTemplateFileName(this, static_cast<uint8_t>(connectCommandType));
    // Only TELNET and SSH have a connect command, so "not TELNET" means SSH here. With no template
    // configured, the path becomes the bare demo name and the start file check still passes.
    if (deviceType == kDemoDeviceType)
      UpdateTestCaseFile(startFile,
                         GetSessionType() == TELNET ? kDemoTelnetConnectFile : kDemoSshConnectFile);
  }
  stopFile = CExternalDeviceOption::GetTemplateFileName(this, CExternalDeviceOption::SESSION_DISCONNECT);
  // A VMware session needs neither file.
  if (GetSessionType() == VMWARE) return true;

  if (startFile.empty()) {
    // The type name is looked up only for a real command type: cast to uint8_t, -1 would become
    // 255.
    const std::string typeName =
        connectCommandType != kNoConnectCommand
            ? CExternalDeviceOption::GetCmdTypeName(static_cast<uint8_t>(connectCommandType))
            : std::string();
    EDC_USER_LOG_WARN(
        ::kel::framework::ResourceFormatter::Format(RES_NO_TEST_CASE_FILE, typeName, deviceType));
    return false;
  }
  if (stopFile.empty()) {
    EDC_USER_LOG_WARN(::kel::framework::ResourceFormatter::Format(
        RES_NO_TEST_CASE_FILE,
        CExternalDeviceOption::GetCmdTypeName(CExternalDeviceOption::SESSION_DISCONNECT), deviceType));
    return false;
  }
  return true;
}

// Shared by both configuration messages. It turns the asynchronous send into a blocking call: the
// handler records the outcome in the session's command status, which is read once Execute returns.
bool CExternalDeviceSession::SendConfigRequest(const lynrpc::Message& request, ConfigResponse onResponse,
                                               const char* what, const CScriptable& subject) {
  std::unique_ptr<CExternalDeviceCommandHelper> engine(new CExternalDeviceCommandHelper());
  engine->m_waitTime = kConfigWaitTimeSec;
  // Lives on this stack frame and is passed by pointer, so it has to outlast the wait in Execute.
  ResponseHandler handler(this, onResponse);
  engine->SendAsyncMessage(this, request, &handler, nullptr);
  engine->Execute();

  // Both tests are needed: completion says that the request ended within 180 seconds, the status
  // says whether it succeeded.
  if (engine->m_isCompleted && GetCommandStatus() == CMD_STATUS_SUCCEEDED) return true;
  if (engine->m_isCompleted)
    EDC_USER_LOG_WARN(what << subject.GetName() << " failed, error: " << ConfigFailure());
  else
    EDC_USER_LOG_WARN(what << subject.GetName() << " failed, error: time out");
  return false;
}

void CExternalDeviceSession::OnConfigSessionResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                     void* context) {
  (void)context;
  const ReturnReply outcome = ReadConfigReply(*reply, &ReadReturnReply);
  if (outcome.ok) {
    session->SetCommandStatus(CMD_STATUS_SUCCEEDED);
    session->m_lastError.clear();
  } else {
    session->SetCommandStatus(CMD_STATUS_FAILED);
    session->m_lastError = outcome.errorInfo;
  }
}

bool CExternalDeviceSession::SendConfigPortsMessage() {
  EDC_LOG_DEBUG(GetName() << "::SendConfigPortsMessage: Begin.");
  auto* device = ::kel::framework::ConvertToType<CExternalDevice>(GetParent());
  if (device == nullptr) return false;

  // Parallel lists: entry i of both describes the same port, so they must be filled together. With
  // no active port, both go out empty.
  std::vector<uint32_t> portIds;
  std::vector<std::string> portNames;
  for (CScriptable* port : device->GetObjects(CExternalDevicePort::CLASS_ID)) {
    if (!port->GetActive()) continue;
    portIds.push_back(port->GetObjectHandle());
    portNames.push_back(port->GetName());
  }

  const std::string testCaseFile =
      CExternalDeviceOption::GetTemplateFileName(this, CExternalDeviceOption::GET_ALLPORTS);
  // A VMware session may send its ports without a test case file; other types stop here with a
  // warning.
  if (GetSessionType() != VMWARE && testCaseFile.empty()) {
    EDC_USER_LOG_WARN(::kel::framework::ResourceFormatter::Format(
        RES_NO_TEST_CASE_FILE, CExternalDeviceOption::GetCmdTypeName(CExternalDeviceOption::GET_ALLPORTS),
        device->GetDeviceType()));
    return false;
  }

  lynrpc::Message request;
  BuildConfigPortsMessage(request, GetObjectHandle(), testCaseFile, portIds, portNames, true);
  // The device is passed as the subject, so a warning names the device and not the session.
  const bool result = SendConfigRequest(request, &CExternalDeviceSession::OnConfigPortResponse,
                                        "Config external device port on external device ", *device);
  EDC_LOG_DEBUG(GetName() << "::SendConfigPortsMessage: End.");
  return result;
}

void CExternalDeviceSession::OnConfigPortResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                  void* context) {
  (void)context;
  const ConfigPortsReply outcome = ReadConfigReply(*reply, &ReadConfigPortsReply);
  if (!outcome.ok) {
    session->SetCommandStatus(CMD_STATUS_FAILED);
    session->m_lastError = outcome.errorInfo;
    return;
  }
  session->SetCommandStatus(CMD_STATUS_SUCCEEDED);
  session->m_lastError.clear();
  for (uint32_t handle : outcome.invalidPortIds) {
    auto* port = ::kel::framework::ConvertToType<CExternalDevicePort>(
        ::kel::framework::CHandleRegistry::FindObject(handle));
    if (port != nullptr) {
      port->m_isValid = false;
      port->SetPortStatus("NA");
    } else {
      EDC_LOG_WARN("unrecognized port handle: " << handle);
    }
  }
}

// Replaces the file name and keeps the directory: "a/b/x.vxtc" becomes
// "a/b/demotelnetconnection.vxtc". The separator is kept by the pos + 1, and a path without one is
// replaced entirely.
void CExternalDeviceSession::UpdateTestCaseFile(std::string& path, const std::string& name) {
  std::string::size_type pos = path.rfind('/');
  if (pos == std::string::npos) pos = path.rfind('\\');
  if (pos == std::string::npos)
    path = name;
  else
    path = path.substr(0, pos + 1) + name;
}

}  // namespace configurator
}  // namespace kel
