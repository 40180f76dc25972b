// The device assistant: connecting the device, the Vantor environment, and handing on to the session.
#include <string>

#include "SessionTestSupport.h"

namespace edc_sessions_test {
namespace {

// Drives the device assistant against the in-process simulator and judges it by the requests that
// arrive there, the log and the connection state. An apply runs in stages, connecting the device,
// then sending the environment if it has changed, then configuring the session, and a failed stage
// keeps the later ones from running. Tests start it either for the whole project with ApplyProject
// or for one device with OnApply on its assistant.
class Assistant : public SessionFixture {};

TEST_F(Assistant, ChangedTclLibPathSendsTheEnvironmentOncePerDevice) {
  CExternalDevice* first = AddDevice("Router", "10.0.0.7");
  CExternalDevice* second = AddDevice("Router", "10.0.0.8");
  ASSERT_NE(AddSession(first), nullptr);
  ASSERT_NE(AddSession(second), nullptr);
  ApplyProject();
  // The Tcl path has not been changed yet, so both devices configure their sessions without an
  // environment request.
  EXPECT_EQ(Count("Dut_1.ConfigDeviceVantor"), 0u);
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 2u);

  const std::string tclPath = m_dir.Path("tcl/lib/tcl8.6");
  Options()->SetTclLibPath(tclPath);
  // The second round proves the once-only part: four OnApply calls must leave two requests, one
  // per device.
  for (int round = 0; round < 2; ++round) {
    AssistantOf(first)->OnApply();
    AssistantOf(second)->OnApply();
  }
  const auto env = Received("Dut_1.ConfigDeviceVantor");
  ASSERT_EQ(env.size(), 2u);
  for (const auto& m : env) {
    EXPECT_EQ(Str(m, "Workspace"), CExternalDeviceOption::GetWorkspace_TclStyle());
    EXPECT_EQ(Str(m, "Workspace"), m_dir.Root() + "/Templates/ExternalDevice");
    EXPECT_EQ(Str(m, "TclLibPath"), tclPath);
    EXPECT_EQ(Str(m, "DeviceVantorPath"), CExternalDeviceOption::GetDeviceVantorPath());
    EXPECT_EQ(Str(m, "EdcScriptPath"), CExternalDeviceOption::GetEdcScriptPath());
  }
  EXPECT_FALSE(AssistantOf(first)->IsEnvChanged());
}

TEST_F(Assistant, VmwareSessionsNeverSendTheEnvironment) {
  CExternalDevice* device = AddDevice("Bare");
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  session->SetSessionType(CExternalDeviceSession::VMWARE);
  // Without this change the zero count below would prove nothing, since an unchanged path sends no
  // environment either.
  Options()->SetTclLibPath(m_dir.Path("tcl"));
  ApplyProject();
  AssistantOf(device)->OnApply();
  EXPECT_TRUE(device->IsConnected());
  EXPECT_EQ(Count("Dut_1.ConfigDeviceVantor"), 0u);
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 1u);
}

TEST_F(Assistant, RefusedEnvironmentStopsTheApplyUntilAccepted) {
  m_sim.loadScenarioText(
      "rules:\n  - request: Dut_1.ConfigDeviceVantor\n    Return: false\n    ErrorInfo: \"no workspace\"\n");
  CExternalDevice* device = AddDevice("Router", "10.0.0.7");
  device->SetName("dut-a");
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  Options()->SetTclLibPath(m_dir.Path("tcl"));

  ApplyProject();
  EXPECT_TRUE(device->IsConnected());
  EXPECT_EQ(Count("Dut_1.ConfigDeviceVantor"), 1u);
  // The refusal leaves the connection up but holds the session request back, so the session stays
  // marked for the next apply.
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 0u);
  EXPECT_TRUE(m_log.Contains(
      "CExternalDeviceSession::ConfigDeviceVantorEnvironment failed for dut-a,reason: no workspace",
      "user.Device.configurator"));
  // The connection was made in this apply.
  EXPECT_TRUE(m_log.Contains(" refresh DutAdaptorEnvParam for 10.0.0.7 failed", "user.Device.configurator"));
  EXPECT_TRUE(session->IsConfigChanged());

  // With the rule gone, the next apply repeats the environment first, making 1 + 1 = 2 requests,
  // and then sends the session that was held back.
  m_sim.clearScenario();
  // The first apply already wrote the line whose absence is checked at the end, so the log has to
  // start empty here.
  m_log.Clear();
  AssistantOf(device)->OnApply();
  EXPECT_EQ(Count("Dut_1.ConfigDeviceVantor"), 2u);
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 1u);
  EXPECT_FALSE(session->IsConfigChanged());
  EXPECT_FALSE(m_log.Contains(" refresh DutAdaptorEnvParam for 10.0.0.7 failed"));
}

// A command's apply of its device does what the host's apply does there: what it sent is unchanged since
// the apply afterwards, and only a later change is sent at the next one.
TEST_F(Assistant, ApplyForACommandLeavesWhatItSentUnchangedSinceTheApply) {
  using ::kel::framework::STATE_CLEAN;
  CExternalDevice* device = AddDevice("Router", "10.0.0.7");
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  device->SetPortsInfo({"ge-0/0/1", "ge-0/0/2"}, {"UP", "DOWN"});

  AssistantOf(device)->OnApply();
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 1u);
  EXPECT_EQ(Count("Dut_1.ConfigPorts"), 1u);
  EXPECT_EQ(device->GetObjectState(), STATE_CLEAN);
  EXPECT_EQ(session->GetObjectState(), STATE_CLEAN);
  for (CExternalDevicePort* port : device->GetPorts()) EXPECT_EQ(port->GetObjectState(), STATE_CLEAN);

  session->SetPassword("changed");
  EXPECT_EQ(session->GetObjectState(), ::kel::framework::STATE_MODIFIED);
  AssistantOf(device)->OnApply();
  EXPECT_EQ(Count("Dut_1.ConfigSession"), 2u);
  EXPECT_EQ(Count("Dut_1.ConfigPorts"), 1u);
  EXPECT_EQ(session->GetObjectState(), STATE_CLEAN);
}

TEST_F(Assistant, DeviceWithoutSessionIsOnlyConnected) {
  CExternalDevice* device = AddDevice();
  AssistantOf(device)->OnApply();
  EXPECT_TRUE(device->IsConnected());
  EXPECT_TRUE(m_sim.received().empty());
}

TEST_F(Assistant, UnreachableVantorEndsTheApply) {
  // A port nothing listens on.
  vantor_sim::Simulator closed;
  // The simulator must start to be given an endpoint, and must stop again before the device tries
  // to connect to it.
  closed.start();
  const std::string endpoint = closed.endpoint();
  closed.stop();
  ::kel::framework::KelSystemConfiguration::AddKey(kEndpointKey, endpoint);

  CExternalDevice* device = AddDevice("Router", "10.0.0.9");
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  AssistantOf(device)->OnApply();
  EXPECT_FALSE(device->IsConnected());
  EXPECT_TRUE(m_log.Contains(" Connect to DutAdaptor for 10.0.0.9 failed.", "user.Device.configurator"));
  EXPECT_TRUE(session->IsConfigChanged());
}

// Deleting a device leaves the options object without a delegate to the deleted assistant.
TEST_F(Assistant, OptionChangesAfterADeviceIsDeletedReachNoOne) {
  CExternalDevice* device = AddDevice();
  ASSERT_TRUE(device->MarkDelete());
  // This change comes while no device exists and the later one while only `other` does, so one
  // environment request is expected in total.
  Options()->SetTclLibPath(m_dir.Path("tcl"));
  CExternalDevice* other = AddDevice();
  ASSERT_NE(AddSession(other), nullptr);
  Options()->SetTclLibPath(m_dir.Path("tcl2"));
  AssistantOf(other)->OnApply();
  EXPECT_EQ(Count("Dut_1.ConfigDeviceVantor"), 1u);
}

}  // namespace
}  // namespace edc_sessions_test
