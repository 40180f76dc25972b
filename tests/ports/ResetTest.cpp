// The reset command against the simulated Device Vantor: its defaults, the request per session, and how the
// replies and an unmapped device type decide the run.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PortsFixture.h"
#include "commands/ExternalDeviceResetCommand.h"

namespace kel {
namespace configurator {
namespace {

// GetPassFailState is compared with these two numbers; IsPassed and IsFailed are checked next to
// it, so the state and the flags have to agree.
constexpr uint8_t kPassed = 1;
constexpr uint8_t kFailed = 2;

class Reset : public edc_ports_test::PortsFixture {
 protected:
  // Makes a command, points it at the given objects and executes it before returning, so a test
  // can read the outcome straight away. It returns null when the command could not be made, which
  // is why callers assert on the result first. The default wait of 20 replaces the command's own
  // 360, so a reply that never comes cannot hold a test for minutes.
  CExternalDeviceResetCommand* Run(const std::vector<::kel::framework::CScriptable*>& targets,
                                   uint32_t waitTime = 20) {
    auto* command = MakeCommand<CExternalDeviceResetCommand>();
    if (command == nullptr) return nullptr;
    std::vector<uint32_t> handles;
    for (::kel::framework::CScriptable* t : targets) handles.push_back(t->GetObjectHandle());
    // Set replaces the project handle that a new command starts with. Empty targets therefore
    // leave an empty list, not the whole project.
    command->GetHandleList().Set(handles);
    command->SetWaitTime(waitTime);
    command->Execute();
    return command;
  }
};

TEST_F(Reset, NewCommandTargetsTheWholeProjectAndWaits360Seconds) {
  auto* command = MakeCommand<CExternalDeviceResetCommand>();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetConstHandleList().GetItems(), std::vector<uint32_t>{project->GetObjectHandle()});
  EXPECT_EQ(command->GetWaitTime(), 360u);

  CExternalDeviceSession* a = AddSession("TypeA");
  CExternalDeviceSession* b = AddSession("TypeA");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  ASSERT_TRUE(a->Connect() && b->Connect());
  // Changed after the connect, so the reset's own apply has something to send.
  a->SetName("reset-a");
  sim.clearReceived();
  DebugLog debug;
  ::kel::framework::CLogRecorder log;
  command->Execute();
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_EQ(command->GetPassFailState(), kPassed);
  EXPECT_EQ(command->GetStatus(), "Command Successful");
  EXPECT_TRUE(log.Contains(command->GetName() + "::DoPassFailRun: Begin.", edc_ports_test::kContentLogger));
  EXPECT_TRUE(log.Contains(command->GetName() + "::DoPassFailRun: End.", edc_ports_test::kContentLogger));

  const auto sent = sim.received("Dut_1.Reset");
  ASSERT_EQ(sent.size(), 2u);
  std::set<uint32_t> ids;
  std::optional<std::chrono::steady_clock::time_point> resetOfA;
  for (const auto& m : sent) {
    ids.insert(m.message.get_member_uint32(1, "SessionId"));
    if (m.message.get_member_uint32(1, "SessionId") == a->GetObjectHandle()) resetOfA = m.arrivedAt;
    EXPECT_EQ(m.message.get_member_string(1, "TestCaseFile"), TypeFolder("TypeA") + "/reset.vxtc");
    EXPECT_EQ(m.message.get_member_uint16(1, "WaitTime"), 360);
  }
  EXPECT_EQ(ids, (std::set<uint32_t>{a->GetObjectHandle(), b->GetObjectHandle()}));
  // The apply ran first: the changed session was declared again before its reset.
  const auto declared = sim.received("Dut_1.ConfigSession");
  ASSERT_EQ(declared.size(), 1u);
  EXPECT_EQ(declared[0].message.get_member_string(1, "SessionName"), "reset-a");
  ASSERT_TRUE(resetOfA.has_value());
  EXPECT_LE(declared[0].arrivedAt, *resetOfA);
}

TEST_F(Reset, FailedRepliesAreCollectedAndFailTheRun) {
  CExternalDeviceSession* good = AddSession("TypeA");
  CExternalDeviceSession* bad = AddSession("TypeA");
  ASSERT_TRUE(good != nullptr && bad != nullptr);
  ASSERT_TRUE(good->Connect() && bad->Connect());
  Scenario("rules:\n  - request: Dut_1.Reset\n    session: \"" + bad->GetName() +
           "\"\n    Return: false\n    ErrorInfo: reload refused\n");
  auto* command = Run({good->GetParent(), bad}, 5);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsFailed());
  EXPECT_EQ(command->GetPassFailState(), kFailed);
  EXPECT_EQ(command->GetErrorText(), " Session " + bad->GetName() + " got error:reload refused");
  EXPECT_EQ(good->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
  EXPECT_EQ(bad->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_FAILED);
}

TEST_F(Reset, TimeOutAndUnmappedTypeFail) {
  CExternalDeviceSession* slow = AddSession("TypeA");
  ASSERT_NE(slow, nullptr);
  // The request is received but never answered, so the run ends only when its wait time of 1 runs
  // out.
  Scenario("rules:\n  - request: Dut_1.Reset\n    noReply: true\n");
  auto* timedOut = Run({slow}, 1);
  ASSERT_NE(timedOut, nullptr);
  EXPECT_TRUE(timedOut->IsFailed());
  EXPECT_EQ(timedOut->GetErrorText(), " time out");
  EXPECT_EQ(timedOut->GetPassFailState(), kFailed);

  // The timed-out run left a Dut_1.Reset in the record. Without this call the check at the end,
  // that nothing was sent for the unmapped type, would fail.
  sim.clearReceived();
  CExternalDeviceSession* unmapped = AddSession("TypeB");
  ASSERT_NE(unmapped, nullptr);
  auto* command = Run({unmapped});
  ASSERT_NE(command, nullptr);
  const std::string text =
      "There's no corresponding test case file for RESET command on external device type TypeB";
  EXPECT_TRUE(command->IsFailed());
  EXPECT_EQ(command->GetErrorText(), text);
  EXPECT_EQ(command->GetStatus(), text);
  EXPECT_EQ(command->GetPassFailState(), kFailed);
  EXPECT_TRUE(sim.received("Dut_1.Reset").empty());
}

TEST_F(Reset, BadHandleListFailsWithoutSending) {
  // An empty list is an error of its own and does not fall back to the project a new command
  // targets.
  auto* command = Run({});
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsFailed());
  EXPECT_EQ(command->GetErrorText(), command->GetName() + ": The handle list cannot be empty.");
  EXPECT_TRUE(sim.received("Dut_1.Reset").empty());
}

}  // namespace
}  // namespace configurator
}  // namespace kel
