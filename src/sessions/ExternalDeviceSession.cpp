#include "sessions/ExternalDeviceSession.h"

#include <atomic>
#include <vector>

#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "frame/PropertyTags.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/NotificationService.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/RpcManager.h"
#include "messaging/DeviceVantorMessages.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceSession", "framework.Scriptable", kCreatableClass, kDutRoot);

const MetaEnumerationEntry kEnumSessionTypeEntries[] = {
    EDC_ENUM_ENTRY(CExternalDeviceSession, TELNET, "Telnet"),
    EDC_ENUM_ENTRY(CExternalDeviceSession, SSH, "SSH"),
    EDC_ENUM_ENTRY(CExternalDeviceSession, VMWARE, "VMware"),
    EDC_ENUM_ENTRY(CExternalDeviceSession, DUMMY, "DUMMY"),
};

const MetaEnumerationEntry kEnumSshVersionEntries[] = {
    EDC_ENUM_ENTRY(CExternalDeviceSession, AUTO, "Auto"),
};

const MetaEnumerationEntry kEnumSshAuthenticationEntries[] = {
    EDC_ENUM_ENTRY(CExternalDeviceSession, PASSWORD, "Password"),
};

const MetaEnumerationEntry kEnumSessionStatusEntries[] = {
    EDC_ENUM_ENTRY(CExternalDeviceSession, CLOSED, "Closed"),
    EDC_ENUM_ENTRY(CExternalDeviceSession, OPENED, "Opened"),
};

// Property rows refer to these enumerations by name, so the strings must match those in
// kProperties exactly.
const EnumDef kEnumerations[] = {{"EnumSessionType", kEnumSessionTypeEntries},
                                 {"EnumSshVersion", kEnumSshVersionEntries},
                                 {"EnumSshAuthentication", kEnumSshAuthenticationEntries},
                                 {"EnumSessionStatus", kEnumSessionStatusEntries}};

// What the user sets, reported periodically and saved; what the plug-in keeps up to date, reported when
// queued.
constexpr PropertyShape kSettingShape = {"config", "periodic", false, false};
constexpr PropertyShape kStatusShape = {"state", "queued", true, true};

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceSession, EDC_SESSION_PROPERTIES)

constexpr RelationTagTable kParentConfigRelationTags =
    RelationTags("ParentConfig", "ParentChild", "core.ExternalDevice", "ExternalDeviceSession", "0", "1");
const RelationDef kRelations[] = {
    {CExternalDeviceSession::REL_PARENT_CONFIG, kParentConfigRelationTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), kEnumerations, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceSession, ::kel::framework::CScriptable, kClassTable)

namespace {

using ::kel::core::CExternalDevice;
using ::kel::framework::CScriptable;
using ::kel::framework::PropId;

// The device properties whose changes concern the session, in registration order.
constexpr PropId kWatchedDeviceProperties[] = {
    CExternalDevice::PROP_PORT_LIST, CExternalDevice::PROP_DEVICE_TYPE, CExternalDevice::PROP_HOST_NAME,
    CExternalDevice::PROP_ENABLE_PRIVILEGE, CExternalDevice::PROP_PRIVILEGED_PASSWORD};

// Event type of a name change for the host's views.
constexpr int kNameChangedEvent = 2;

}  // namespace

// The names in use by all sessions. Read and change it only with m_mutex held.
std::set<std::string> CExternalDeviceSession::m_sessionSet;
// Only counts up, so the number of a deleted session is not handed out again by the counter.
int32_t CExternalDeviceSession::m_nameIndex = 0;
::kel::framework::CMutex CExternalDeviceSession::m_mutex;

// One delegate serves all watched device properties and is kept, so that unregistering passes the
// same one as registering.
CExternalDeviceSession::CExternalDeviceSession()
    : m_dutPropertyDelegate(
          ::kel::framework::MakeDelegate(this, &CExternalDeviceSession::OnDutPropertyChangeDelegate)) {}

CExternalDeviceSession::~CExternalDeviceSession() = default;

bool CExternalDeviceSession::OnInit() {
  CExternalDevice* device = ::kel::framework::ConvertToType<CExternalDevice>(GetParent());
  if (device == nullptr) return true;

  // This session is already among the device's children when it is initialised, so a count of 1 is
  // normal and 2 means that another session was there before.
  if (device->GetObjects(CExternalDeviceSession::CLASS_ID).size() >= 2) {
    EDC_USER_LOG_WARN("Create Session failed. There's already a session under " << device->GetName());
    return false;
  }
  RegisterDeviceDelegates();
  return true;
}

void CExternalDeviceSession::RegisterDeviceDelegates() {
  CExternalDevice* device = ::kel::framework::ConvertToType<CExternalDevice>(GetParent());
  if (device == nullptr) return;
  // A handle is kept instead of a pointer, because the device may be gone by the time the
  // delegates are withdrawn; the lookup then gives null.
  m_delegateDevice = device->GetObjectHandle();
  // The host reports the current value at each registration; those reports are not changes.
  for (PropId id : kWatchedDeviceProperties) {
    // Raised before the registration, since the report may arrive during that call. With the five
    // watched properties the count rises by five in all and each report takes one off.
    ++m_ignoredDeviceNotifications;
    device->RegisterPropertyChangeDelegate(id, m_dutPropertyDelegate);
  }
}

// The device keeps the delegate beyond the session otherwise, and would call a deleted object.
void CExternalDeviceSession::UnregisterDeviceDelegates() {
  // A null handle means that nothing is registered, so a repeated call does nothing.
  if (m_delegateDevice == ::kel::framework::NULL_STCHANDLE) return;
  CScriptable* device = ::kel::framework::CHandleRegistry::FindObject(m_delegateDevice);
  m_delegateDevice = ::kel::framework::NULL_STCHANDLE;
  if (device == nullptr) return;
  for (PropId id : kWatchedDeviceProperties)
    device->UnregisterPropertyChangeDelegate(id, m_dutPropertyDelegate);
}

void CExternalDeviceSession::OnDutPropertyChangeDelegate(CScriptable* source, PropId id) {
  EDC_LOG_DEBUG(GetName() << "::OnDutPropertyChangeDelegate: Begin.");
  // Initial reports are recognised by number alone, not by property id. The count must therefore
  // match the registrations exactly, or a real change would be swallowed or an initial value taken
  // for a change.
  if (m_ignoredDeviceNotifications > 0) {
    --m_ignoredDeviceNotifications;
    return;
  }
  // Only the current parent counts; a report from another object leaves both flags alone.
  if (source != nullptr && source == GetParent()) {
    switch (id) {
      case CExternalDevice::PROP_DEVICE_TYPE:
      case CExternalDevice::PROP_HOST_NAME:
      case CExternalDevice::PROP_ENABLE_PRIVILEGE:
      case CExternalDevice::PROP_PRIVILEGED_PASSWORD:
        // These device values are treated as part of the session's configuration, so changing the
        // host name, for example, marks the session as changed.
        m_configChanged = true;
        break;
      case CExternalDevice::PROP_PORT_LIST:
        // Port changes have their own flag, so they can be told apart from a changed session
        // configuration.
        m_portsChanged = true;
        break;
      default:
        break;
    }
  }
  EDC_LOG_DEBUG(GetName() << "::OnDutPropertyChangeDelegate: End.");
}

// Sorts the session's own property changes. A name needs the uniqueness check; the listed settings
// only mark the configuration as changed. Others, such as the session status and IsSimulated,
// leave the flag as it is.
void CExternalDeviceSession::OnPropertyModified(::kel::framework::Property& prop) {
  switch (prop.GetPropertyId()) {
    case CScriptable::PROP_NAME:
      if (m_autoNamePending)
        SetAutomaticName();
      else
        OnNameModified();
      break;
    case PROP_SESSION_TYPE:
    case PROP_PORT:
    case PROP_USER_NAME:
    case PROP_PASSWORD:
    case PROP_SSH_VERSION:
    case PROP_SSH_AUTHENTICATION:
      m_configChanged = true;
      break;
    default:
      break;
  }
}

// Whatever the first name is, the session takes the next free automatic name.
void CExternalDeviceSession::SetAutomaticName() {
  ::kel::framework::CLock lock(m_mutex);
  // Cleared before SetName, so that the nested name notification goes to OnNameModified and not
  // back into this method. That nested call takes m_mutex again on the same thread, so the mutex
  // has to be recursive.
  m_autoNamePending = false;
  std::string name;
  // Skips names already taken by hand. With the index at 0 and "session1" in the set, the first
  // round finds it taken and the second settles on "session2".
  do {
    ++m_nameIndex;
    name = "session" + std::to_string(m_nameIndex);
  } while (m_sessionSet.count(name) != 0);

  // The nested notification registers the name; it does not come when the name is already the object's.
  SetName(name);
  // Normally already equal, because the nested OnNameModified has registered the name. The block
  // does the same work for the case where no notification came.
  if (m_registeredName != name) {
    if (!m_registeredName.empty()) m_sessionSet.erase(m_registeredName);
    m_sessionSet.insert(name);
    m_registeredName = name;
  }

  ::kel::framework::CNotificationService::Instance().WriteEvent(kNameChangedEvent, this,
                                                                CScriptable::PROP_NAME);
  m_configChanged = true;
}

// Accepts or reverts a rename. A free name replaces the old one in the set; a taken one is undone
// with SetName and reported to the user. Being called with the registered name changes nothing in
// the set, which is what ends the nested call of a revert.
void CExternalDeviceSession::OnNameModified() {
  ::kel::framework::CLock lock(m_mutex);
  const std::string name = GetName();
  if (name != m_registeredName) {
    if (m_sessionSet.count(name) == 0) {
      // Frees the old name for other sessions. An empty registered name means that there is none
      // to free yet.
      if (!m_registeredName.empty()) m_sessionSet.erase(m_registeredName);
      m_sessionSet.insert(name);
      m_registeredName = name;
    } else {
      // Setting it back reports to this operation again, with the registered name.
      SetName(m_registeredName);
      EDC_USER_LOG_ERROR(name << " is conflict with other session's Name ");
    }
  }
  // Also reached after a refused rename, so the configuration counts as changed even though the
  // name is the old one again.
  m_configChanged = true;
}

// Marks the command as failed and keeps the reason of the first failure. Later failures of the
// same command return early, so a follow-on error cannot hide the cause.
void CExternalDeviceSession::FailCommand(const std::string& reason) {
  // Shared by all sessions, so the order numbers show which of several sessions failed first. The
  // atomic gives concurrent callers different numbers.
  static std::atomic<uint64_t> s_failures{0};
  // Also true when the status already says failed but no order number has been given, so that a
  // reason still gets recorded.
  const bool first = m_commandStatus != CMD_STATUS_FAILED || m_commandFailureOrder == 0;
  m_commandStatus = CMD_STATUS_FAILED;
  if (!first) return;
  m_commandFailure = reason.empty() ? "the Device Vantor gave no reason" : reason;
  // fetch_add returns the value before the addition, so the first failure gets 1 and 0 stays free
  // to mean that none was recorded.
  m_commandFailureOrder = s_failures.fetch_add(1, std::memory_order_relaxed) + 1;
  EDC_LOG_ERROR("Session " << GetName() << " failed: " << m_commandFailure);
}

void CExternalDeviceSession::SetIsStartedState(bool started) {
  EDC_LOG_DEBUG(GetName() << "::SetIsStartedState: Begin.");
  // Delegates hear only of real transitions: setting an open session to started again calls
  // nobody.
  if (started != GetIsStarted()) {
    // Set before the delegates run, so that they read the new state from the session.
    SetSessionStatus(started ? OPENED : CLOSED);
    // A copy: a delegate may register or unregister delegates while it runs.
    const std::set<EdcSessionDelegate> delegates = m_stateDelegates;
    // Because the loop runs over the copy, a delegate removed by an earlier one is still called in
    // this round, and one added meanwhile is first called at the next transition.
    for (const EdcSessionDelegate& d : delegates) d();
  }
  EDC_LOG_DEBUG(GetName() << "::SetIsStartedState: End.");
}

// Keeps a separate set for port changes and for state changes. Registering an equal delegate twice
// has no further effect, and other types are ignored.
void CExternalDeviceSession::RegisterDelegate(EDC_Object_Type type, const EdcSessionDelegate& d) {
  EDC_LOG_DEBUG(GetName() << "::RegisterDelegate: Begin.");
  if (type == EDC_PORT_CONFIG)
    m_portDelegates.insert(d);
  else if (type == EDC_SESSION_STATE)
    m_stateDelegates.insert(d);
  EDC_LOG_DEBUG(GetName() << "::RegisterDelegate: End.");
}

// The type must be the one used at registration, since only that set is searched. Removing a
// delegate that is not there does nothing.
void CExternalDeviceSession::UnegisterDelegate(EDC_Object_Type type, const EdcSessionDelegate& d) {
  EDC_LOG_DEBUG(GetName() << "::UnegisterDelegate: Begin.");
  if (type == EDC_PORT_CONFIG)
    m_portDelegates.erase(d);
  else if (type == EDC_SESSION_STATE)
    m_stateDelegates.erase(d);
  EDC_LOG_DEBUG(GetName() << "::UnegisterDelegate: End.");
}

bool CExternalDeviceSession::OnMarkDelete() {
  CExternalDevice* device = ::kel::framework::ConvertToType<CExternalDevice>(GetParent());
  // Without a connection there is no one to tell, and the local clean-up below still runs.
  if (device != nullptr && device->IsConnected()) {
    lynrpc::Message request;
    // The session is named to the Device Vantor by its object handle, so the message is built
    // while the object still exists.
    BuildDeleteSessionMessage(request, GetObjectHandle());
    ::kel::framework::CRpcManager& rpc = ::kel::framework::CRpcManager::Instance();
    // No reply is awaited: the session is gone either way.
    if (rpc.SendAsyncMessage(device, request, ::kel::framework::ResponseDelegate(), nullptr, 0, true) != 0)
      EDC_LOG_ERROR(
          ::kel::framework::ResourceFormatter::Format(RES_SEND_MESSAGE_FAILED, request.get_request_name()));
    else
      rpc.DropPendingResponses(::kel::framework::ResponseDelegate());
  }
  // Done whether or not the message went out, because the device's delegate is bound to this
  // object.
  UnregisterDeviceDelegates();
  {
    ::kel::framework::CLock lock(m_mutex);
    // The registered name is the object name, except between a refused rename and its revert.
    m_sessionSet.erase(m_registeredName);
    // Emptied so that a repeated call cannot erase the name after another session has taken it.
    m_registeredName.clear();
  }
  return true;
}

void CExternalDeviceSession::DoClone(::kel::framework::CScriptable& copy) {
  (void)copy;
  // Cloning is refused by exception, not by a return value, so a caller that copies a device's
  // children must be ready to catch it.
  throw ::kel::framework::CKelRunTimeError("Clone " + GetDebugName() + " failed.");
}

}  // namespace configurator
}  // namespace kel
