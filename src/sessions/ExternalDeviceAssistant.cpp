#include "sessions/ExternalDeviceAssistant.h"

#include "frame/Logging.h"
#include "kelhost/ApplyToILCommand.h"
#include "kelhost/ApplyToILHandlerRegistry.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceSession.h"
#include "sessions/VantorEnvironment.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceAssistant", "framework.Scriptable", kInternalClass);

// The bounds "1" and "1" make the assistant a mandatory single child, which is why the code can
// look it up under the device by class id alone.
constexpr RelationTagTable kParentConfigRelationTags =
    RelationTags("ParentConfig", "ParentChild", "core.ExternalDevice", "ExternalDeviceAssistant", "1", "1");
const RelationDef kRelations[] = {
    {CExternalDeviceAssistant::REL_PARENT_CONFIG, kParentConfigRelationTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, {}, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceAssistant, ::kel::framework::CScriptable, kClassTable)

namespace {

using ::kel::core::CExternalDevice;
using ::kel::framework::CScriptable;
using ::kel::framework::PropId;

// The apply handler of external devices, registered at load.
struct ApplyHandlerRegistration {
  // Runs during static initialisation. The lambda only forwards to the static OnApply, because no
  // assistant exists yet when the handler is registered.
  ApplyHandlerRegistration() {
    ::kel::framework::ApplyToILHandlerRegistry::Instance().RegisterOnApplyObjectHandler(
        "ExternalDeviceConfig", "ExternalDeviceConfig", CExternalDevice::CLASS_ID,
        [](::kel::framework::ApplyContext& ctx) { CExternalDeviceAssistant::OnApply(ctx); }, false);
  }
};
// Exists for its constructor alone; without it the host's apply of a device would not reach the
// assistant through this handler.
const ApplyHandlerRegistration s_applyHandlerRegistration;

}  // namespace

// The delegate is made once and kept, so that Start and Stop are given the same one.
CExternalDeviceAssistant::CExternalDeviceAssistant()
    : m_optionPropertyDelegate(
          ::kel::framework::MakeDelegate(this, &CExternalDeviceAssistant::OnOptionPropertyChangeDelegate)) {}

bool CExternalDeviceAssistant::OnInit() {
  m_environmentWatch.Start(m_optionPropertyDelegate);
  // The host reports the current values at registration; only later changes make a new environment.
  m_envChanged = false;
  return true;
}

bool CExternalDeviceAssistant::OnMarkDelete() {
  // The delegate is bound to this object, so it must be withdrawn before the object goes, or a
  // later option change would call a deleted assistant.
  m_environmentWatch.Stop(m_optionPropertyDelegate);
  return true;
}

void CExternalDeviceAssistant::OnOptionPropertyChangeDelegate(CScriptable* source, PropId id) {
  (void)source, (void)id;
  EDC_LOG_DEBUG(GetName() << "::OnOptionPropertyChangeDelegate: Begin.");
  // Nothing is sent from here. Several changes before the next refresh therefore cost one send.
  m_envChanged = true;
  EDC_LOG_DEBUG(GetName() << "::OnOptionPropertyChangeDelegate: End.");
}

void CExternalDeviceAssistant::OnApply(::kel::framework::ApplyContext& ctx) {
  EDC_LOG_DEBUG("CExternalDeviceAssistant::OnApply: Begin.");
  if (auto* assistant = AssistantOf(::kel::framework::ConvertToType<CExternalDevice>(ctx.GetCurrentObject())))
    assistant->Apply(ctx);
  EDC_LOG_DEBUG("CExternalDeviceAssistant::OnApply: End.");
}

// Makes a temporary apply command so that a command can run the same Apply as the host does.
void CExternalDeviceAssistant::OnApply() {
  EDC_LOG_DEBUG("CExternalDeviceAssistant::OnApply: Begin.");
  CScriptable* command =
      ::kel::framework::CScriptableCreator::Create(::kel::framework::CApplyToILCommand::CLASS_ID);
  {
    ::kel::framework::ApplyContext ctx(
        ::kel::framework::ConvertToType<::kel::framework::CApplyToILCommand>(command));
    // Apply takes its device from the context, so the parent has to be set first.
    ctx.SetCurrentObject(GetParent());
    Apply(ctx);
  }
  // The inner block has already ended the context, which was built on this command, before the
  // command is marked for deletion.
  if (command != nullptr) command->MarkDelete();
  EDC_LOG_DEBUG("CExternalDeviceAssistant::OnApply: End.");
}

void CExternalDeviceAssistant::Apply(::kel::framework::ApplyContext& ctx) {
  EDC_LOG_DEBUG("CExternalDeviceAssistant::Apply: Begin.");
  auto* device = ::kel::framework::ConvertToType<CExternalDevice>(ctx.GetCurrentObject());
  if (device == nullptr) return;
  // A failed connection is reported to the user as a warning and ends the apply, so neither the
  // device nor the session is processed.
  if (!device->IsConnected()) {
    std::string error;
    if (!ConnectDevice(error)) {
      EDC_USER_LOG_WARN(error);
      return;
    }
  }
  // Must come before the session's apply, so that the session does not send its changes after a
  // refused environment.
  if (!RefreshDutAdaptorEnvParam()) return;
  // A clean device is not recorded as processed, but its session is still asked to apply, since it
  // tracks its changes itself.
  if (device->GetObjectState() != ::kel::framework::STATE_CLEAN) ctx.AddProcessedObject(device, false);
  if (auto* session = ::kel::framework::ConvertToType<CExternalDeviceSession>(
          device->GetObject(CExternalDeviceSession::CLASS_ID)))
    session->DoApply(ctx);
  EDC_LOG_DEBUG("CExternalDeviceAssistant::Apply: End.");
}

bool CExternalDeviceAssistant::ConnectDevice(std::string& error) {
  auto* device = ::kel::framework::ConvertToType<CExternalDevice>(GetParent());
  if (device == nullptr) return false;
  if (device->IsConnected()) return true;
  const std::string host = device->GetHostName().ToString();
  if (device->Connect(host, 0, 10) != 0) {
    error = " Connect to DutAdaptor for " + device->GetHostname() + " failed.";
    return false;
  }
  // A refused environment does not undo the connection. The next Apply finds the device connected
  // and goes straight to the refresh.
  if (RefreshDutAdaptorEnvParam()) return true;
  error = " refresh DutAdaptorEnvParam for " + device->GetHostname() + " failed";
  return false;
}

bool CExternalDeviceAssistant::RefreshDutAdaptorEnvParam() {
  EDC_LOG_DEBUG("CExternalDeviceAssistant::RefreshDutAdaptorEnvParam: Begin.");
  auto* device = ::kel::framework::ConvertToType<CExternalDevice>(GetParent());
  if (device == nullptr || !device->IsConnected()) return false;
  auto* session = ::kel::framework::ConvertToType<CExternalDeviceSession>(
      device->GetObject(CExternalDeviceSession::CLASS_ID));
  // VMware sessions need no Vantor environment.
  if (session != nullptr && session->GetSessionType() == CExternalDeviceSession::VMWARE) return true;
  // Without an options object there is no environment to send, which counts as success so that the
  // apply can go on.
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  if (options == nullptr) return true;
  // Either flag is enough to send: the options' own, or the one set by this assistant's watch.
  if (!options->IsEnvChanged() && !m_envChanged) return true;

  bool ret = false;
  std::string errorInfo;
  // Two outcomes are told apart: the return value says whether the exchange worked, and ret
  // whether the environment was accepted.
  if (!SendVantorEnvironment(*device, ret, errorInfo)) return false;
  if (ret) {
    // Cleared only after acceptance, so a failed or refused send is tried again at the next
    // refresh.
    m_envChanged = false;
    EDC_LOG_DEBUG("CExternalDeviceAssistant::RefreshDutAdaptorEnvParam: End.");
    return true;
  }
  EDC_USER_LOG_ERROR("CExternalDeviceSession::ConfigDeviceVantorEnvironment failed for "
                     << device->GetName() << ",reason: " << errorInfo);
  return false;
}

CExternalDeviceAssistant* AssistantOf(CScriptable* device) {
  if (device == nullptr) return nullptr;
  return ::kel::framework::ConvertToType<CExternalDeviceAssistant>(
      device->GetObject(CExternalDeviceAssistant::CLASS_ID));
}

void ApplyDevice(CScriptable* device) {
  if (CExternalDeviceAssistant* assistant = AssistantOf(device)) assistant->OnApply();
}

void LogVantorConnectionFailure(const CExternalDevice& device) {
  if (device.IsConnected()) return;
  const std::string why = device.LastConnectionError();
  if (!why.empty()) EDC_USER_LOG_ERROR(device.GetName() << ": " << why);
}

}  // namespace configurator
}  // namespace kel
