/*
 * Subscribes to one session's notifications through the RPC manager and ends that subscription on
 * request, when the session closes, or when the observer is deleted. Register calls Subscribe and
 * then, for an observer with a Subscription, hooks the session's state delegate. That delegate
 * leads to RunStopCommand, while Unregister sends a delete request directly. Status ties these
 * paths together: Subscribe sets RUNNING, both ways of stopping set STOPPED, and each path checks
 * it before acting. The session is kept as a handle and looked up again at each use, so a session
 * that has gone is found as null.
 */
#include "observers/EDCObjectObserver.h"

#include "frame/Logging.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/ObserverSupport.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("EDCObjectObserver", "framework.Scriptable", ClassShape{false, true, false});

const MetaEnumerationEntry kEnumStateEntries[] = {
    EDC_ENUM_ENTRY(CEDCObjectObserver, STOPPED, "Stopped"),
    EDC_ENUM_ENTRY(CEDCObjectObserver, RUNNING, "Running"),
    EDC_ENUM_ENTRY(CEDCObjectObserver, PENDING_START, "Pending start"),
    EDC_ENUM_ENTRY(CEDCObjectObserver, PENDING_STOP, "Pending stop"),
};

const EnumDef kEnumerations[] = {{"EnumState", kEnumStateEntries}};

// Expands the same property list as the header's member macro, so a property added to that list
// reaches both the class and this table.
EDC_PROPERTY_DEFS(kProperties, CEDCObjectObserver, EDC_OBJECT_OBSERVER_PROPERTIES)

const ClassTable kClassTable = {kClassTags.data(), kEnumerations, kProperties, {}, {}};

}  // namespace

EDC_DEFINE_ABSTRACT_META_CLASS(CEDCObjectObserver, ::kel::framework::CScriptable, kClassTable)

namespace {

// Null for a null device as well, so callers can pass the converted parent without checking it
// first.
CExternalDeviceAssistant* AssistantOf(::kel::core::CExternalDevice* device) {
  if (device == nullptr) return nullptr;
  return ::kel::framework::ConvertToType<CExternalDeviceAssistant>(
      device->GetObject(CExternalDeviceAssistant::CLASS_ID));
}

}  // namespace

CEDCObjectObserver::CEDCObjectObserver(const Subscription& subscription) : m_subscription(&subscription) {
  // Both targets are virtual, so a call through these delegates reaches the subclass's override.
  // They hold this object's address, which is why OnMarkDelete takes the state delegate back from
  // the session.
  m_notifyDelegate = ::kel::framework::MakeDelegate(this, &CEDCObjectObserver::OnNotifyMsg);
  m_sessionStateDelegate = ::kel::framework::MakeDelegate(this, &CEDCObjectObserver::OnSessionStateModified);
}

bool CEDCObjectObserver::Register(uint32_t sessionHandle, lynrpc::Message& request, const std::string& name,
                                  std::string& error) {
  // Without a Subscription there is no stop command to run, so the session's state is not watched.
  if (m_subscription == nullptr) return Subscribe(sessionHandle, request, name, error);
  EDC_LOG_DEBUG(GetName() << "::Register: Begin.");
  const bool result = Subscribe(sessionHandle, request, name, error);
  if (result) {
    CExternalDeviceSession* session = observer_support::FindSession(sessionHandle);
    if (session == nullptr) return false;
    session->RegisterDelegate(EDC_SESSION_STATE, m_sessionStateDelegate);
  }
  EDC_LOG_DEBUG(GetName() << "::Register: End.");
  return result;
}

bool CEDCObjectObserver::Subscribe(uint32_t sessionHandle, lynrpc::Message& request, const std::string& name,
                                   std::string& error) {
  EDC_LOG_DEBUG(GetName() << "::Register: Begin.");
  // Only RUNNING returns early. The new session handle and request are then ignored, and the
  // existing subscription stays as it is.
  if (GetStatus() == RUNNING) return true;

  auto* device = ::kel::framework::ConvertToType<::kel::core::CExternalDevice>(GetParent());
  CExternalDeviceAssistant* assistant = AssistantOf(device);
  if (assistant == nullptr) {
    // Every device has an assistant; an observer outside a device has nothing to subscribe through.
    error = GetName() + " is not under an external device with an assistant";
    return false;
  }
  // Stored before connecting; the notification handlers and the stop command find their session
  // through this handle.
  m_sessionHandle = sessionHandle;
  if (!assistant->ConnectDevice(error)) return false;

  int id = -1;
  const int rc = ::kel::framework::CRpcManager::Instance().RegisterForNotification(
      device, request, std::string(name), m_notifyDelegate, nullptr, id,
      ::kel::framework::NotificationRatePolicy::GetDefaultPolicy(), true);
  bool result = true;
  // A negative rc is a refusal, and any other value is the id that Unregister passes back later.
  // For example, rc 7 stores 7 and returns true; rc -1 stores -1 and returns false, yet Status
  // still becomes RUNNING so that Unregister does not return early.
  if (rc < 0) {
    error = "Failed to send " + name + " message";
    result = false;
  }
  // Also after a refusal: a later stop then resets the state.
  m_notificationId = rc;
  SetStatus(RUNNING);
  EDC_LOG_DEBUG(GetName() << "::Register: End.");
  return result;
}

bool CEDCObjectObserver::Unregister(lynrpc::Message& request, std::string& error) {
  EDC_LOG_DEBUG(GetName() << "::Unregister: Begin.");
  if (GetStatus() == STOPPED) return true;

  auto* device = ::kel::framework::ConvertToType<::kel::core::CExternalDevice>(GetParent());
  bool result = true;
  if (device != nullptr) {
    ::kel::framework::CRpcManager& rpc = ::kel::framework::CRpcManager::Instance();
    CExternalDeviceAssistant* assistant = AssistantOf(device);
    std::string connectError;
    int rc = 0;
    // A failed connection is no error here: connectError is dropped and the overload without a
    // request is used. Only a nonzero rc from the chosen call is reported to the caller.
    if (assistant != nullptr && assistant->ConnectDevice(connectError))
      rc = rpc.DeregisterForNotification(device, request, m_notificationId);
    else
      rc = rpc.DeregisterForNotification(device, m_notificationId);
    if (rc != 0) {
      error = request.get_request_name() + " failed to unregister on externaldevice " +
              device->ToMessengerString();
      result = false;
    }
  }
  // Without a device no route can exist, so there is nothing left to stop.
  SetStatus(STOPPED);
  EDC_LOG_DEBUG(GetName() << "::Unregister: End.");
  return result;
}

void CEDCObjectObserver::OnSessionStateModified() {
  EDC_LOG_DEBUG(GetName() << "::OnSessionStateModified: Begin.");
  CExternalDeviceSession* session = observer_support::FindSession(m_sessionHandle);
  // The STOPPED check keeps a session change from running the stop command for a subscription that
  // has already ended.
  if (session == nullptr || GetStatus() == STOPPED) return;
  // Copied because RunStopCommand can end this object, and the closing trace still needs the name.
  const std::string name = GetName();
  if (!session->GetIsStarted()) RunStopCommand();
  EDC_LOG_DEBUG(name << "::OnSessionStateModified: End.");
}

bool CEDCObjectObserver::OnMarkDelete() {
  if (m_subscription == nullptr) return CScriptable::OnMarkDelete();
  bool result = true;
  // Unregister sets STOPPED even when it fails. A refused deletion therefore keeps the session
  // delegate, and a second attempt skips this block and goes on to remove it.
  if (GetStatus() == RUNNING) {
    lynrpc::Message request;
    m_subscription->buildDelete(request, GetObjectHandle());
    std::string error;
    result = Unregister(request, error);
  }
  // The session must not call back into an object that is going away.
  if (result) {
    if (CExternalDeviceSession* session = observer_support::FindSession(m_sessionHandle))
      session->UnegisterDelegate(EDC_SESSION_STATE, m_sessionStateDelegate);
  }
  return result;
}

void CEDCObjectObserver::RunStopCommand() {
  if (m_subscription == nullptr) return;
  // Read before the command runs, because the registry is asked afterwards whether this handle
  // still leads to this object. Status is written only if it does.
  const ::kel::framework::StcHandle self = GetObjectHandle();
  const std::string name = GetName();
  const std::string error = observer_support::RunStopCommand(
      m_subscription->stopCommandClass, m_subscription->stopHandleListId, m_sessionHandle);
  if (!error.empty()) EDC_LOG_WARN(name << ": stopping the " << m_subscription->what << " failed: " << error);
  // The stop command may have released the task hold, and the observer may be gone since.
  if (::kel::framework::CHandleRegistry::FindObject(self) == this) SetStatus(STOPPED);
}

// True means the notification carried a failure and its data must not be used. In the
// session-not-open case the stop command has run and may have deleted this object, so a caller
// must not touch members after true.
bool CEDCObjectObserver::HandleFailureStatus(int errNo, const std::string& errorInfo) {
  if (errNo == DUT_STATUS_SESSION_NOT_OPEN) {
    EDC_USER_LOG_WARN("Check " << m_testCaseFile
                               << " file, make sure to remove the session close/exit command in your test "
                                  "case file");
    RunStopCommand();
    return true;
  }
  // Only warns; the subscription keeps running and later notifications are still handled.
  if (errNo == DUT_STATUS_UNKNOWN_ERROR) {
    EDC_USER_LOG_WARN(m_testCaseFile << " got error:" << errorInfo);
    return true;
  }
  return false;
}

}  // namespace configurator
}  // namespace kel
