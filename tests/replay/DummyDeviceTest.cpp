// The dummy device's set-up against the simulated Device Vantor: what it declares, when it sends the Vantor
// environment, and how a refusal or an unreachable Vantor is reported.
#include <gtest/gtest.h>

#include "ReplayFixture.h"

namespace edc_replay_test {
namespace {

using kel::framework::CScriptableCreator;
using kel::framework::LogLevel;

class DummyDeviceSetUp : public ReplayFixture {
 protected:
  // Runs before each test, so `project` and `options` are set when the body starts. A fatal
  // failure in here keeps the body from running.
  void SetUp() override { StartReplayProject(); }

  // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns
  // a value. A null device is therefore handed back, and each caller has to assert on it.
  CExternalDummyDevice* MakeDevice() {
    auto* device = CScriptableCreator::CreateT<CExternalDummyDevice>(project);
    EXPECT_NE(device, nullptr);
    return device;
  }
  // Lists every recorded request by name in the simulator's order. Comparing the whole list checks
  // the order and also that nothing else was sent.
  std::vector<std::string> RequestNames() const {
    std::vector<std::string> names;
    for (const auto& m : sim.received()) names.push_back(m.message.get_request_name());
    return names;
  }
};

TEST_F(DummyDeviceSetUp, UnchangedOptionsDeclareOnlyTheDummySession) {
  CExternalDummyDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // The test creates no session itself: the device already has its dummy session once it is made.
  auto* session =
      dynamic_cast<CExternalDeviceDummySession*>(device->GetObject(CExternalDeviceDummySession::CLASS_ID));
  ASSERT_NE(session, nullptr);
  // The session keeps its default type; the declaration says dummy all the same.
  EXPECT_EQ(session->GetSessionType(), CExternalDeviceDummySession::TELNET);

  ASSERT_TRUE(device->ConnectAndConfigure()) << device->GetLastError();
  EXPECT_TRUE(device->IsConnected());
  EXPECT_EQ(device->GetHostname(), "127.0.0.1");
  // With the options untouched there is a single request, so no Dut_1.ConfigDeviceVantor went out
  // ahead of the declaration.
  EXPECT_EQ(RequestNames(), std::vector<std::string>{"Dut_1.ConfigSession"});
  const lynrpc::Message m = sim.received("Dut_1.ConfigSession").at(0).message;
  EXPECT_EQ(m.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
  // The declared name is the device's, while the id in the same request is the handle of the
  // session below it.
  EXPECT_EQ(m.get_member_string(1, "SessionName"), device->GetName());
  EXPECT_EQ(m.get_member_string(1, "HostName"), "127.0.0.1");
  for (const char* empty :
       {"SessionProfile", "StartSessionTestCaseFile", "StopSessionTestCaseFile", "PrivilegedPassword"})
    EXPECT_EQ(m.get_member_string(1, empty), "") << empty;
  const lynrpc::Tm_struct& config = m.get_member_struct(1, "SessionConfig");
  EXPECT_EQ(config.get_member_uint8("SessionType"), 3);
  EXPECT_EQ(config.get_member_uint16("Port"), 0);
  EXPECT_EQ(config.get_member_string("UserName"), "");
  EXPECT_FALSE(config.get_member_bool("IsSimulated"));

  // The simulator's own session list is checked as well, so the type is known to have been taken
  // in and not just sent.
  const auto sessions = sim.sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].type, 3);
}

TEST_F(DummyDeviceSetUp, ChangedTclLibPathSendsTheEnvironmentFirst) {
  options->SetApplicationFileName(File("vantor/Vexor.exe"));  // before the device: not a change it hears
  CExternalDummyDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->IsEnvChanged());
  options->SetTclLibPath(Folder("other-tcl"));
  EXPECT_TRUE(device->IsEnvChanged());

  ASSERT_TRUE(device->ConnectAndConfigure()) << device->GetLastError();
  EXPECT_EQ(RequestNames(), (std::vector<std::string>{"Dut_1.ConfigDeviceVantor", "Dut_1.ConfigSession"}));
  const lynrpc::Message env = sim.received("Dut_1.ConfigDeviceVantor").at(0).message;
  EXPECT_EQ(env.get_member_string(1, "TclLibPath"), Data("other-tcl"));
  EXPECT_EQ(env.get_member_string(1, "Workspace"), CExternalDeviceOption::GetWorkspace_TclStyle());
  EXPECT_EQ(env.get_member_string(1, "DeviceVantorPath"), Data("vantor"));
  EXPECT_EQ(env.get_member_string(1, "EdcScriptPath"), Data("Templates/ExternalDevice/EDCScript/Vexor"));
  EXPECT_FALSE(device->IsEnvChanged());
}

TEST_F(DummyDeviceSetUp, RefusalsNameTheDeviceAndFail) {
  struct Case {
    const char* request;
    bool changeOptions;
  };
  // Each case refuses one of the two set-up requests. With unchanged options only the session is
  // declared, so that is what gets refused; the changed application file name in the second case
  // makes the device send the environment, which is then refused.
  for (const Case c : {Case{"Dut_1.ConfigSession", false}, Case{"Dut_1.ConfigDeviceVantor", true}}) {
    sim.loadScenarioText(std::string("rules:\n  - request: ") + c.request +
                         "\n    Return: false\n    ErrorInfo: \"no licence\"\n");
    CExternalDummyDevice* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    if (c.changeOptions) options->SetApplicationFileName(File("vantor/Vexor.exe"));
    // Drops earlier lines, so the one found below was written by this set-up.
    log.Clear();
    EXPECT_FALSE(device->ConnectAndConfigure()) << c.request;
    // The same wording is expected for both requests, so a refused session declaration is also
    // reported under the environment method's name. Only the device name and the reason vary.
    const std::string line = "CExternalDummyDevice::ConfigDeviceVantorEnvironment failed for " +
                             device->GetName() + ",reason: no licence";
    EXPECT_EQ(device->GetLastError(), line);
    const auto record = log.Find(line);
    ASSERT_TRUE(record.has_value()) << c.request;
    EXPECT_EQ(record->level, LogLevel::Error);
    EXPECT_EQ(record->logger, "user.Device.configurator");
    // A refused environment stops the set-up before the session is declared.
    if (c.changeOptions) {
      EXPECT_TRUE(sim.received("Dut_1.ConfigSession").empty());
    }
    // The next case needs a clean start. A Dut_1.ConfigSession left over from the first case would
    // break the second one's check that no session was declared.
    device->MarkDelete();
    sim.clearReceived();
  }
}

TEST_F(DummyDeviceSetUp, UnreachableVantorIsReportedWithTheLocalHost) {
  CExternalDummyDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  {
    // The test normally keeps the task hold. It is given up for this block, so that work waiting
    // for it can go on while the simulator stops, and is taken back at the closing brace before
    // the device tries to connect.
    kel::framework::CCtmReverseLock unhold;
    sim.stop();
  }
  EXPECT_FALSE(device->ConnectAndConfigure());
  // The expected text begins with a blank, and the last error and the log line must both match it
  // exactly.
  const std::string line = " Creating ExternalDummyDevice and connecting to DutAdaptor for 127.0.0.1 failed.";
  EXPECT_EQ(device->GetLastError(), line);
  EXPECT_TRUE(log.Contains(line, "user.Device.configurator"));
}

}  // namespace
}  // namespace edc_replay_test
