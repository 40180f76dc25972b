#include "sessions/ExternalDummyDevice.h"

#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ResourceFormatter.h"
#include "messaging/DeviceVantorMessages.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceDummySession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDummyDevice", "ExternalDevice", kCreatableClass);

constexpr RelationTagTable kParentProjectRelationTags = RelationTags(
    "ParentProject", "ParentChild", "framework.Project", "ExternalDummyDevice", "0", "unbounded");
constexpr RelationTagTable kCommandConfigMapRelationTags =
    RelationTags("CommandConfigMap", "CommandConfigMap", "ExternalDeviceRunConfigCommand",
                 "ExternalDummyDevice", "0", "1");
const RelationDef kRelations[] = {
    {CExternalDummyDevice::REL_PARENT_PROJECT, kParentProjectRelationTags.data()},
    {CExternalDummyDevice::REL_COMMAND_CONFIG_MAP, kCommandConfigMapRelationTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDummyDevice, ::kel::core::CExternalDevice, kClassTable)

namespace {

// The Device Vantor of a dummy device runs on this machine.
constexpr const char kLocalHost[] = "127.0.0.1";
// Connect's port (0: the configured one) and time-out in seconds.
constexpr uint16_t kConnectPort = 0;
constexpr uint32_t kConnectTimeoutSec = 10;

}  // namespace

CExternalDummyDevice::CExternalDummyDevice()
    : m_optionPropertyDelegate(
          ::kel::framework::MakeDelegate(this, &CExternalDummyDevice::OnOptionPropertyChangeDelegate)) {}

bool CExternalDummyDevice::OnInit() {
  ::kel::core::CExternalDevice::OnInit();
  m_environmentWatch.Start(m_optionPropertyDelegate);
  // The host reports the current values at registration; only later changes make a new environment.
  m_envChanged = false;
  return true;
}

bool CExternalDummyDevice::OnMarkDelete() {
  m_environmentWatch.Stop(m_optionPropertyDelegate);
  return true;
}

void CExternalDummyDevice::OnOptionPropertyChangeDelegate(::kel::framework::CScriptable* source,
                                                          ::kel::framework::PropId id) {
  (void)source, (void)id;
  EDC_LOG_DEBUG(GetName() << "::OnOptionPropertyChangeDelegate: Begin.");
  m_envChanged = true;
  EDC_LOG_DEBUG(GetName() << "::OnOptionPropertyChangeDelegate: End.");
}

bool CExternalDummyDevice::SendFailed(const char* requestName) {
  // The Info line is written by the send; the text is kept for the command that runs the set-up.
  m_lastError = ::kel::framework::ResourceFormatter::Format(RES_SEND_MESSAGE_FAILED, requestName);
  return false;
}

bool CExternalDummyDevice::Refused(const std::string& errorInfo) {
  m_lastError =
      "CExternalDummyDevice::ConfigDeviceVantorEnvironment failed for " + GetName() + ",reason: " + errorInfo;
  EDC_USER_LOG_ERROR(m_lastError);
  return false;
}

bool CExternalDummyDevice::ConfigDeviceVantorEnvironment() {
  if (!m_envChanged) return true;
  bool ret = false;
  std::string errorInfo;
  if (!SendVantorEnvironment(*this, ret, errorInfo)) return SendFailed(kDutConfigDeviceVantor);
  if (!ret) return Refused(errorInfo);
  m_envChanged = false;
  return true;
}

bool CExternalDummyDevice::ConnectAndConfigure() {
  m_lastError.clear();
  auto* session = ::kel::framework::ConvertToType<CExternalDeviceDummySession>(
      GetObject(CExternalDeviceDummySession::CLASS_ID));
  if (session == nullptr) {
    m_lastError = GetName() + " has no dummy session";
    EDC_USER_LOG_ERROR(m_lastError);
    return false;
  }

  SetHostname(kLocalHost);
  const std::string host = GetHostname();
  if (Connect(host, kConnectPort, kConnectTimeoutSec) != 0) {
    m_lastError = " Creating ExternalDummyDevice and connecting to DutAdaptor for " + host + " failed.";
    EDC_USER_LOG_ERROR(m_lastError);
    LogVantorConnectionFailure(*this);
    return false;
  }
  // The host's external device has no flag to set after a connect; the connection itself is the state.

  if (!ConfigDeviceVantorEnvironment()) return false;

  SessionConfigValues config;
  config.sessionType = CExternalDeviceSession::DUMMY;
  lynrpc::Message request;
  BuildConfigSessionMessage(request, session->GetObjectHandle(), GetName(), "", "", "",
                            GetHostName().ToString(), config, "");
  bool ret = false;
  std::string errorInfo;
  if (!SendSyncReturnRequest(*this, request, ret, errorInfo)) return SendFailed(kDutConfigSession);
  // The declaration is refused with the environment's text, as the Device Vantor's users know it.
  if (!ret) return Refused(errorInfo);
  m_envChanged = false;
  return true;
}

}  // namespace configurator
}  // namespace kel
