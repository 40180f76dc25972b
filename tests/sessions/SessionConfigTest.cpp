// What a session sends the Device Vantor when its device is applied, what it does with the replies, and
// Connect.
#include <string>
#include <vector>

#include "SessionTestSupport.h"

namespace edc_sessions_test {
namespace {

using ::kel::configurator::EDC_PORT_CONFIG;

// Applies devices against the simulator and compares the requests that arrive with the settings of
// the session, device and ports. An apply sends ConfigSession and then ConfigPorts, each governed
// by its own change flag on the session. Success clears the flag; a refused ConfigSession keeps
// both flags, so the next apply repeats both requests, while a refused ConfigPorts clears its flag
// all the same. Tests that need a refusal load a scenario into the simulator before the apply. The
// last tests call Connect directly, without an apply.
class SessionConfig : public SessionFixture {
 protected:
  // Debug lines too, so that no log line of any level can carry a secret unseen.
  void SetUp() override {
    SessionFixture::SetUp();
    // The level belongs to the one logger factory instance and would carry over into later tests,
    // so the old value is kept for TearDown to put back.
    m_oldLevel = ::kel::framework::BLLLoggerFactory::GetInstance()->GetGlobalLevel();
    ::kel::framework::BLLLoggerFactory::GetInstance()->SetGlobalLevel(::kel::framework::LogLevel::Debug);
  }
  void TearDown() override {
    ::kel::framework::BLLLoggerFactory::GetInstance()->SetGlobalLevel(m_oldLevel);
    SessionFixture::TearDown();
  }
  // Searches each recorded line and prints the one that fails. The match is by substring, so pass
  // a secret that no ordinary log line would hold: "s3cret" works, while a short one like "pw"
  // could match by chance.
  void ExpectNoLineContains(const std::string& secret) {
    for (const auto& r : m_log.Records()) EXPECT_EQ(r.text.find(secret), std::string::npos) << r.text;
  }
  ::kel::framework::LogLevel m_oldLevel = ::kel::framework::LogLevel::Info;
};

// Listens for port notifications by counting them, so that a test can tell one call from none or
// several.
struct PortDelegateCounter {
  int calls = 0;
  void Fire() { ++calls; }
};

TEST_F(SessionConfig, FirstApplyConnectsAndSendsSessionThenPorts) {
  CExternalDevice* device = AddDevice("Router", "10.0.0.7");
  device->SetEnablePrivilege(true);
  // The privileged password is kept on the device and the login on the session, yet both travel in
  // the one ConfigSession request checked below.
  device->SetPrivilegedPassword("en-secret");
  device->SetPortsInfo({"ge-0/0/1", "ge-0/0/2"}, {"UP", "UP"});
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  session->SetUserName("admin");
  session->SetPassword("s3cret");
  PortDelegateCounter counter;
  session->RegisterDelegate(EDC_PORT_CONFIG,
                            ::kel::framework::MakeDelegate(&counter, &PortDelegateCounter::Fire));

  ApplyProject();

  EXPECT_TRUE(device->IsConnected());
  // The Tcl path is untouched in this test, so the environment stage is skipped and the session
  // request comes first.
  EXPECT_EQ(Count("Dut_1.ConfigDeviceVantor"), 0u);
  const auto all = m_sim.received();
  // The size has to be asserted before the indexing below. The order matters too: the session is
  // configured before its ports.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].message.get_request_name(), "Dut_1.ConfigSession");
  EXPECT_EQ(all[1].message.get_request_name(), "Dut_1.ConfigPorts");

  const lynrpc::Message& cs = all[0].message;
  // The object handle serves as the session id; ConfigPorts repeats it below, which ties the ports
  // to the session just configured.
  EXPECT_EQ(cs.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
  EXPECT_EQ(Str(cs, "SessionName"), session->GetName());
  EXPECT_EQ(Str(cs, "SessionProfile"), m_dir.Path(std::string(kProfileDir) + "/common_telnet_.vxsp"));
  EXPECT_EQ(Str(cs, "StartSessionTestCaseFile"), VexorFile("telnetconnection.vxtc"));
  EXPECT_EQ(Str(cs, "StopSessionTestCaseFile"), VexorFile("stopconnection.vxtc"));
  EXPECT_EQ(Str(cs, "HostName"), "10.0.0.7");
  EXPECT_EQ(Str(cs, "PrivilegedPassword"), "en-secret");
  const lynrpc::Tm_struct& config = cs.get_member_struct(1, "SessionConfig");
  EXPECT_EQ(config.get_member_uint8("SessionType"), CExternalDeviceSession::TELNET);
  // Configuring does not open the session. That takes a StartSession request, which is not among
  // the two received, so the status sent is CLOSED.
  EXPECT_EQ(config.get_member_uint8("SessionStatus"), CExternalDeviceSession::CLOSED);
  // The test sets no port, so 23 is the default of a new session, as TELNET is its default type.
  EXPECT_EQ(config.get_member_uint16("Port"), 23);
  EXPECT_EQ(config.get_member_string("UserName"), "admin");
  EXPECT_EQ(config.get_member_string("Password"), "s3cret");
  EXPECT_FALSE(config.get_member_bool("IsSimulated"));

  const lynrpc::Message& cp = all[1].message;
  EXPECT_EQ(cp.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
  EXPECT_EQ(Str(cp, "TestCaseFile"), TypeFile("Router", "getports.vxtc"));
  const auto ports = device->GetPorts();
  ASSERT_EQ(ports.size(), 2u);
  const lynrpc::Tm_array& ids = cp.get_member_array(1, "PortIdList");
  const lynrpc::Tm_array& names = cp.get_member_array(1, "PortList");
  ASSERT_EQ(ids.get_member_count(), 2);
  ASSERT_EQ(names.get_member_count(), 2);
  // The two arrays run in parallel: index i in both describes the same port. Sending also leaves
  // the port objects clean.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ids.get_member_uint32(i), ports[i]->GetObjectHandle());
    EXPECT_EQ(names.get_member_string(i), ports[i]->GetName());
    EXPECT_EQ(ports[i]->GetObjectState(), ::kel::framework::STATE_CLEAN);
  }

  // One notification covers the whole request, although two ports were sent.
  EXPECT_EQ(counter.calls, 1);
  EXPECT_FALSE(session->IsConfigChanged());
  EXPECT_FALSE(session->IsPortsChanged());
  EXPECT_EQ(session->GetObjectState(), ::kel::framework::STATE_CLEAN);
  ExpectNoLineContains("s3cret");
  ExpectNoLineContains("en-secret");

  // Nothing changed since: nothing is sent again.
  AssistantOf(device)->OnApply();
  EXPECT_EQ(m_sim.received().size(), 2u);
}

TEST_F(SessionConfig, SessionTypesAndDeviceTypesChooseTheFiles) {
  struct Case {
    const char* what;
    const char* deviceType;
    uint8_t sessionType;
    std::string startFile;  // relative to the Vexor folder; empty: none
    // The port expected in the request, not the one set on the session, which is 2323 in every
    // case.
    uint16_t port;
    std::string userName;
    std::string profile;  // relative to the profile folder; empty: none
  };
  const std::vector<Case> cases = {
      {"telnet", "Router", CExternalDeviceSession::TELNET, "telnetconnection.vxtc", 2323, "admin",
       "common_telnet_.vxsp"},
      {"ssh", "Router", CExternalDeviceSession::SSH, "sshconnection.vxtc", 2323, "admin", ""},
      {"telnet on DemoDUT", "DemoDUT", CExternalDeviceSession::TELNET, "demotelnetconnection.vxtc", 2323,
       "admin", "common_telnet_.vxsp"},
      {"ssh on DemoDUT", "DemoDUT", CExternalDeviceSession::SSH, "demosshconnection.vxtc", 2323, "admin", ""},
      {"vmware without mapped files", "Bare", CExternalDeviceSession::VMWARE, "", 0, "admin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one simulator, so requests of earlier cases would otherwise spoil the checks
    // for exactly one request.
    m_sim.clearReceived();
    CExternalDevice* device = AddDevice(c.deviceType);
    CExternalDeviceSession* session = AddSession(device);
    ASSERT_NE(session, nullptr);
    session->SetSessionType(c.sessionType);
    // 2323 differs from the default of 23, so a request that carries it must have taken it from
    // the session. The VMware case expects 0 instead: the port set here is not sent for that type.
    session->SetPort(2323);
    session->SetUserName("admin");
    session->SetPassword("pw");
    // The second list gives the port states and may be left out, as here; the ports are still
    // created and sent.
    device->SetPortsInfo({"eth0"}, {});
    AssistantOf(device)->OnApply();

    const auto cs = Received("Dut_1.ConfigSession");
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(Str(cs[0], "StartSessionTestCaseFile"), c.startFile.empty() ? "" : VexorFile(c.startFile));
    // The stop file does not depend on the session or device type. Even the VMware case, which has
    // no start file, names it.
    EXPECT_EQ(Str(cs[0], "StopSessionTestCaseFile"), VexorFile("stopconnection.vxtc"));
    EXPECT_EQ(Str(cs[0], "SessionProfile"),
              c.profile.empty() ? "" : m_dir.Path(std::string(kProfileDir) + "/" + c.profile));
    const lynrpc::Tm_struct& config = cs[0].get_member_struct(1, "SessionConfig");
    EXPECT_EQ(config.get_member_uint8("SessionType"), c.sessionType);
    EXPECT_EQ(config.get_member_uint16("Port"), c.port);
    EXPECT_EQ(config.get_member_string("UserName"), c.userName);
    EXPECT_EQ(config.get_member_string("Password"), "pw");

    // A VMware session sends its ports even without a mapped test case.
    const auto cp = Received("Dut_1.ConfigPorts");
    ASSERT_EQ(cp.size(), 1u);
    // "Bare" has no command map, so there is no getports file to name. Only the session type lets
    // its request through, as MissingTestCasesStopTheirRequest shows for a "Bare" device with a
    // default session.
    EXPECT_EQ(Str(cp[0], "TestCaseFile"),
              std::string(c.deviceType) == "Bare" ? "" : TypeFile(c.deviceType, "getports.vxtc"));
    EXPECT_FALSE(session->IsConfigChanged());
    EXPECT_FALSE(session->IsPortsChanged());
  }
}

TEST_F(SessionConfig, MissingTestCasesStopTheirRequest) {
  // A dummy-type session has no start file: nothing is sent and the flags stay.
  CExternalDevice* dummyDevice = AddDevice("Router");
  CExternalDeviceSession* dummy = AddSession(dummyDevice);
  ASSERT_NE(dummy, nullptr);
  dummy->SetSessionType(CExternalDeviceSession::DUMMY);
  dummyDevice->SetPortsInfo({"eth0"}, {});
  AssistantOf(dummyDevice)->OnApply();
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 0u);
  // The text has two spaces in a row where the message further down has GET_ALLPORTS: no command
  // name is filled in for the dummy type.
  EXPECT_TRUE(
      m_log.Contains("There's no corresponding test case file for  command on external device type Router",
                     "user.Device.configurator"));
  EXPECT_TRUE(dummy->IsConfigChanged());
  // The ports wait for the session configuration, so they are held back with it. "Router" does map
  // GET_ALLPORTS, so the mapping is not what stops them.
  EXPECT_TRUE(dummy->IsPortsChanged());

  // No GET_ALLPORTS mapping: the ports are not sent, and not tried again until they change.
  CExternalDevice* bare = AddDevice("Bare");
  // This session keeps the default TELNET type. It therefore has a start file and its
  // configuration goes out, and only the port request lacks a file.
  CExternalDeviceSession* session = AddSession(bare);
  ASSERT_NE(session, nullptr);
  bare->SetPortsInfo({"eth0"}, {});
  AssistantOf(bare)->OnApply();
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 1u);
  EXPECT_EQ(Count("Dut_1.ConfigPorts"), 0u);
  EXPECT_TRUE(m_log.Contains(
      "There's no corresponding test case file for GET_ALLPORTS command on external device type Bare",
      "user.Device.configurator"));
  EXPECT_FALSE(session->IsPortsChanged());
}

TEST_F(SessionConfig, SimulatedKeyMarksSessionsForGood) {
  CExternalDevice* device = AddDevice();
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  ::kel::framework::KelSystemConfiguration::AddKey(kSimulatedKey, "true");
  // The key was added after the session was created, so it is the apply that reads it and sets the
  // flag on the session.
  AssistantOf(device)->OnApply();
  EXPECT_TRUE(session->GetIsSimulated());
  EXPECT_TRUE(m_log.Contains(session->GetName() + " IniFile Simulated true"));

  ::kel::framework::KelSystemConfiguration::RemoveKey(kSimulatedKey);
  // Changing the user name marks the configuration again. Without it the second apply would send
  // nothing, and there would be no message to show that the flag outlives the key.
  session->SetUserName("other");
  AssistantOf(device)->OnApply();
  const auto cs = Received("Dut_1.ConfigSession");
  ASSERT_EQ(cs.size(), 2u);
  for (const auto& m : cs)
    EXPECT_TRUE(m.get_member_struct(1, "SessionConfig").get_member_bool("IsSimulated"));
  EXPECT_TRUE(session->GetIsSimulated());
}

TEST_F(SessionConfig, InactivePortsAreLeftOut) {
  CExternalDevice* device = AddDevice();
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  device->SetPortsInfo({"ge-0/0/1"}, {});
  device->GetPorts()[0]->SetActive(false);
  AssistantOf(device)->OnApply();
  const auto cp = Received("Dut_1.ConfigPorts");
  // Switching off the only port does not suppress the request: it still goes out, with both arrays
  // empty.
  ASSERT_EQ(cp.size(), 1u);
  EXPECT_EQ(cp[0].get_member_array(1, "PortIdList").get_member_count(), 0);
  EXPECT_EQ(cp[0].get_member_array(1, "PortList").get_member_count(), 0);
}

TEST_F(SessionConfig, RejectedPortBecomesNotAvailable) {
  m_sim.loadScenarioText("rules:\n  - request: Dut_1.ConfigPorts\n    InvalidPorts: [ge-0/0/2]\n");
  CExternalDevice* device = AddDevice();
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  device->SetPortsInfo({"ge-0/0/1", "ge-0/0/2"}, {"UP", "UP"});
  AssistantOf(device)->OnApply();
  const auto ports = device->GetPorts();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0]->GetPortStatus(), "UP");
  EXPECT_TRUE(ports[0]->m_isValid);
  // Only the port named in the reply changes; the other one keeps its "UP" state and stays valid.
  EXPECT_EQ(ports[1]->GetPortStatus(), "NA");
  EXPECT_FALSE(ports[1]->m_isValid);
  // A rejected port does not make the request fail. The flag is cleared and the command counts as
  // succeeded, so the state of the ports is the place to look for rejections.
  EXPECT_FALSE(session->IsPortsChanged());
  EXPECT_EQ(session->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
}

TEST_F(SessionConfig, FailedSessionConfigurationIsRetriedWithThePortsAtTheNextApply) {
  m_sim.loadScenarioText(
      "rules:\n  - request: Dut_1.ConfigSession\n    Return: false\n    ErrorInfo: \"profile denied\"\n");
  CExternalDevice* device = AddDevice();
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  device->SetPortsInfo({"ge-0/0/1"}, {});
  AssistantOf(device)->OnApply();
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 1u);
  // The ports are not even tried after a refused session configuration.
  EXPECT_EQ(Count("Dut_1.ConfigPorts"), 0u);
  EXPECT_TRUE(m_log.Contains("Config session " + session->GetName() + " failed, error: profile denied",
                             "user.Device.configurator"));
  EXPECT_EQ(session->GetLastError(), "profile denied");
  EXPECT_TRUE(session->IsConfigChanged());
  // Both flags survive the refusal, so the next apply repeats both requests without any property
  // having to change first.
  EXPECT_TRUE(session->IsPortsChanged());

  m_sim.clearScenario();
  AssistantOf(device)->OnApply();
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 2u);
  EXPECT_EQ(Count("Dut_1.ConfigPorts"), 1u);
  EXPECT_FALSE(session->IsConfigChanged());
  EXPECT_FALSE(session->IsPortsChanged());
  EXPECT_EQ(session->GetLastError(), "");
}

TEST_F(SessionConfig, FailedPortConfigurationIsReportedWithItsReason) {
  // The host's connection-lost reply has Return and ErrorInfo only; its list is not looked for.
  const struct {
    // Appended as it stands to the rule text, so the four-space indent must match the keys of the
    // rule's list item.
    const char* rule;
    // A fragment to find in the warning; for the dropped connection only part of the text is
    // matched.
    const char* reason;
  } cases[] = {
      {"    Return: false\n    ErrorInfo: \"no ports\"\n", "no ports"},
      {"    dropConnection: true\n", "was lost"},
  };
  for (const auto& c : cases) {
    m_sim.loadScenarioText(std::string("rules:\n  - request: Dut_1.ConfigPorts\n") + c.rule);
    CExternalDevice* device = AddDevice();
    device->SetName("dut-a");
    CExternalDeviceSession* session = AddSession(device);
    ASSERT_NE(session, nullptr);
    device->SetPortsInfo({"ge-0/0/1"}, {});
    AssistantOf(device)->OnApply();
    auto warn = m_log.FindContaining("Config external device port on external device dut-a failed, error: ");
    ASSERT_TRUE(warn.has_value()) << c.rule;
    EXPECT_NE(warn->text.find(c.reason), std::string::npos) << warn->text;
    EXPECT_EQ(warn->text.find("InvalidPortList"), std::string::npos) << warn->text;
    // Unlike a refused session configuration, a failed port request clears its flag, so the
    // failure alone does not bring a retry at the next apply.
    EXPECT_FALSE(session->IsPortsChanged());
    // Both cases name their device dut-a and look for the same warning, so the first case's line
    // must not be there for the second to find.
    m_log.Clear();
    device->MarkDelete();
  }
}

TEST_F(SessionConfig, ConnectOpensAClosedSessionAndLeavesAnOpenOneAlone) {
  CExternalDevice* device = AddDevice();
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);

  // Nothing has been applied in this test, and AddDevice and AddSession open no connection, so
  // Connect has to work on a device that is not connected yet.
  EXPECT_TRUE(session->Connect());
  EXPECT_TRUE(session->GetIsStarted());
  const auto starts = Received("Dut_1.StartSession");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].get_member_uint32(1, "SessionId"), session->GetObjectHandle());

  // Connect on an open session still returns true but sends no second StartSession, so callers
  // need not check the state first.
  EXPECT_TRUE(session->Connect());
  EXPECT_EQ(Count("Dut_1.StartSession"), 1u);
}

TEST_F(SessionConfig, ConnectRefusedLeavesTheSessionClosed) {
  m_sim.loadScenarioText(
      "rules:\n  - request: Dut_1.StartSession\n    Return: false\n    ErrorInfo: \"login\"\n");
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  EXPECT_FALSE(session->Connect());
  EXPECT_FALSE(session->GetIsStarted());
  // The refusal is final for this call: one StartSession is sent and not repeated.
  EXPECT_EQ(Count("Dut_1.StartSession"), 1u);
}

}  // namespace
}  // namespace edc_sessions_test
