#pragma once
// The session of one external device on the Device Vantor (telnet, SSH, VMware or dummy). At most one per
// device, which owns it as its child; used under the task hold, except that reply handlers run on the RPC
// reply thread (which holds the task hold while it runs them) and the name registry has its own mutex.
#include <cstdint>
#include <set>
#include <string>

#include "frame/ClassIds.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/ApplyContext.h"
#include "kelhost/Delegate.h"
#include "kelhost/Mutex.h"
#include "kelhost/Scriptable.h"
#include "kelhost/ValidationContext.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

struct SessionConfigValues;

// Selects one of a session's delegate sets.
enum EDC_Object_Type : uint8_t {
  EDC_PORT_CONFIG = 0,    // fired after the port configuration was accepted during an apply
  EDC_SESSION_STATE = 1,  // fired when the started state changes
};

// A delegate of a session's delegate sets; the registering object owns what it points to and unregisters
// it before it dies.
using EdcSessionDelegate = ::kel::framework::Delegate<void()>;

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_SESSION_PROPERTIES(VALUE, LIST)                                                                 \
  VALUE(SessionType, PROP_SESSION_TYPE, uint8_t, 0x31012002, Full("Session Type", "TELNET", kSettingShape), \
        Enumeration("EnumSessionType"), Description("Specify the session type for the external device."))   \
  VALUE(SessionStatus, PROP_SESSION_STATUS, uint8_t, 0x31012003,                                            \
        Full("Session Status", "CLOSED", kStatusShape), Enumeration("EnumSessionStatus"), {})               \
  VALUE(Port, PROP_PORT, uint16_t, 0x31012004, Full("Port Number", "23", kSettingShape), {}, {})            \
  VALUE(UserName, PROP_USER_NAME, std::string, 0x31012005, Full("User Name", "", kSettingShape), {}, {})    \
  VALUE(Password, PROP_PASSWORD, std::string, 0x31012006, Full("Password", "", kSettingShape), {}, {})      \
  VALUE(SshVersion, PROP_SSH_VERSION, uint8_t, 0x31012007, Full("SSH Version", "AUTO", kSettingShape),      \
        Enumeration("EnumSshVersion"), {})                                                                  \
  VALUE(SshAuthentication, PROP_SSH_AUTHENTICATION, uint8_t, 0x31012008,                                    \
        Full("SSH Authentication", "PASSWORD", kSettingShape), Enumeration("EnumSshAuthentication"), {})    \
  VALUE(IsSimulated, PROP_IS_SIMULATED, bool, 0x31012009,                                                   \
        Sparse("If the session is simulated", "false", "1", "config", "periodic",                           \
               Flags("false", "false", "true")),                                                            \
        {}, {})

class EDC_API CExternalDeviceSession : public ::kel::framework::CScriptable {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = ids::EXTERNAL_DEVICE_SESSION;
  EDC_PROPERTY_MEMBERS(EDC_SESSION_PROPERTIES)
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31012001;

  enum EnumSessionType : uint8_t { TELNET = 0, SSH = 1, VMWARE = 2, DUMMY = 3 };
  enum EnumSshVersion : uint8_t { AUTO = 0 };
  enum EnumSshAuthentication : uint8_t { PASSWORD = 0 };
  enum EnumSessionStatus : uint8_t { CLOSED = 0, OPENED = 1 };
  // Outcome of the last request sent for this session; kept apart from the stored properties.
  enum EnumCommandStatus : uint8_t {
    CMD_STATUS_SUCCEEDED = 0,
    CMD_STATUS_FAILED = 1,
    CMD_STATUS_PENDING = 2
  };

  CExternalDeviceSession();
  ~CExternalDeviceSession() override;

  // Any status but failed forgets the reason of an earlier failure.
  void SetCommandStatus(EnumCommandStatus status) {
    m_commandStatus = status;
    if (status != CMD_STATUS_FAILED) {
      m_commandFailure.clear();
      m_commandFailureOrder = 0;
    }
  }
  EnumCommandStatus GetCommandStatus() const { return m_commandStatus; }
  // Fails the current request of this session. The first reason since the request was sent is kept, with
  // its place among all failures of the process, and logged once at Error with the session's name, so no
  // failure goes without its reason. An empty reason is named as such. Called on the command's task or on
  // the reply thread under the engine's lock.
  void FailCommand(const std::string& reason);
  const std::string& GetCommandFailure() const { return m_commandFailure; }
  // 0 unless failed; a smaller number failed earlier.
  uint64_t GetCommandFailureOrder() const { return m_commandFailureOrder; }

  // True exactly when SessionStatus is OPENED.
  bool GetIsStarted() const { return GetSessionStatus() == OPENED; }
  // Changes SessionStatus and fires the EDC_SESSION_STATE delegates; setting the current state does nothing.
  void SetIsStartedState(bool started);

  // Adding a delegate already present, or removing an absent one, changes nothing.
  void RegisterDelegate(EDC_Object_Type type, const EdcSessionDelegate& d);
  void UnegisterDelegate(EDC_Object_Type type, const EdcSessionDelegate& d);

  // Opens the session by running a connect command to its end on the calling task; true when open after.
  bool Connect();
  // Sends what changed since the last apply: the session configuration, then the ports.
  void DoApply(::kel::framework::ApplyContext& ctx);
  // The port validator: a changed port of the device marks the ports to be sent again.
  static void OnPortValidateConfig(::kel::framework::ValidationContext& ctx);

  // Pending changes, for the apply's callers and for tests.
  bool IsConfigChanged() const { return m_configChanged; }
  bool IsPortsChanged() const { return m_portsChanged; }
  // Error text of the last failed configuration reply.
  const std::string& GetLastError() const { return m_lastError; }

  // --- Overrides of the host's object ---
  bool OnInit() override;
  bool OnMarkDelete() override;
  void OnPropertyModified(::kel::framework::Property& prop) override;
  void DoClone(::kel::framework::CScriptable& copy) override;

 private:
  void OnDutPropertyChangeDelegate(::kel::framework::CScriptable* source, ::kel::framework::PropId id);
  void OnNameModified();
  void SetAutomaticName();

  const std::string& ConfigFailure() const;
  bool SendConfigSessionMessage();
  // Sets IsSimulated when the host's settings say so, and logs the result.
  void ApplySimulatedSetting();
  // The session's part of the configuration request; returns the connect command type, or -1 when the
  // session type has none.
  int FillSessionConfig(SessionConfigValues& config) const;
  // The start and stop test cases for the configuration; false, after a warning, when one is missing for a
  // session type that needs them.
  bool FindSessionTestCases(int connectCommandType, const std::string& deviceType, std::string& startFile,
                            std::string& stopFile);
  bool SendConfigPortsMessage();
  using ConfigResponse = void (CExternalDeviceSession::*)(CExternalDeviceSession*, lynrpc::Message*, void*);
  // Sends a configuration request and waits for its reply; false, after warning "<what><subject's name>
  // failed, error: <reason>", when it failed or timed out.
  bool SendConfigRequest(const lynrpc::Message& request, ConfigResponse onResponse, const char* what,
                         const ::kel::framework::CScriptable& subject);
  void OnConfigSessionResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context);
  void OnConfigPortResponse(CExternalDeviceSession* session, lynrpc::Message* reply, void* context);
  static void UpdateTestCaseFile(std::string& path, const std::string& name);

  void RegisterDeviceDelegates();
  void UnregisterDeviceDelegates();

  std::string m_registeredName;
  bool m_autoNamePending = true;
  bool m_configChanged = false;
  bool m_portsChanged = false;
  int32_t m_ignoredDeviceNotifications = 0;
  EnumCommandStatus m_commandStatus = CMD_STATUS_SUCCEEDED;
  std::string m_commandFailure;
  uint64_t m_commandFailureOrder = 0;
  std::string m_lastError;
  std::set<EdcSessionDelegate> m_portDelegates;
  std::set<EdcSessionDelegate> m_stateDelegates;
  ::kel::framework::PropertyChangeDelegate m_dutPropertyDelegate;
  // The device the property delegate is registered with (0: none), so deletion can unregister it.
  ::kel::framework::StcHandle m_delegateDevice = ::kel::framework::NULL_STCHANDLE;

  // The process-wide name registry.
  static std::set<std::string> m_sessionSet;
  static int32_t m_nameIndex;
  static ::kel::framework::CMutex m_mutex;
};

}  // namespace configurator
}  // namespace kel
