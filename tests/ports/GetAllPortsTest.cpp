// The get-all-ports command against the simulated Device Vantor: the request it sends, the lists it keeps and
// hands to the device, and that it leaves the session open or closed as it found it, also when it fails.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PortsFixture.h"
#include "commands/ExternalDeviceGetAllPortsCommand.h"

namespace kel {
namespace configurator {
namespace {

using Ports = std::vector<std::pair<std::string, std::string>>;
using Texts = std::vector<std::string>;

// Expected values of GetPassFailState, checked next to IsPassed and IsFailed because the command
// exposes its outcome both ways.
constexpr uint8_t kPassed = 1;
constexpr uint8_t kFailed = 2;

class GetAllPorts : public edc_ports_test::PortsFixture {
 protected:
  // Creates a command, points it at `target` and executes it before returning, so the caller can
  // read results at once. Returns null if the command could not be made, which the tests assert on
  // first. The wait time of 20 replaces a new command's 120, so a reply that never comes holds a
  // test up for less time.
  CExternalDeviceGetAllPortsCommand* Run(::kel::framework::StcHandle target, uint32_t waitTime = 20) {
    auto* command = MakeCommand<CExternalDeviceGetAllPortsCommand>();
    if (command == nullptr) return nullptr;
    command->SetSession(target);
    command->SetWaitTime(waitTime);
    command->Execute();
    return command;
  }
};

// The device starts with old0 and ge-0/0/1 while the reply lists ge-0/0/1 and ge-0/0/2. One port
// must therefore vanish, one stay and take its status, and one be created.
TEST_F(GetAllPorts, ClosedSessionIsOpenedListedAndClosedAgain) {
  CExternalDeviceSession* session = AddSession("TypeA", {"old0", "ge-0/0/1"});
  ASSERT_NE(session, nullptr);
  Scenario(
      "rules:\n  - request: Dut_1.GetAllPorts\n    PortList: [ge-0/0/1, ge-0/0/2]\n"
      "    PortStatusList: [UP, DOWN]\n");
  // Lowers the content logger to Debug so that the Begin and End lines checked below reach the
  // recorder. It has to live until the run is over, as its destructor resets the level.
  DebugLog debug;
  ::kel::framework::CLogRecorder log;

  // The wait time of 9 differs from the helper's 20, so finding 9 in the request proves the
  // command's own setting was sent.
  auto* command = Run(session->GetObjectHandle(), 9);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_EQ(command->GetPassFailState(), kPassed);
  EXPECT_EQ(command->GetStatus(), "Command Successful");
  EXPECT_EQ(command->GetConstPortNameList().GetItems(), (Texts{"ge-0/0/1", "ge-0/0/2"}));
  EXPECT_EQ(command->GetConstPortStatusList().GetItems(), (Texts{"UP", "DOWN"}));
  // The device keeps its ports in step: the stale one is gone, the new one made.
  EXPECT_EQ(PortsOf(session), (Ports{{"ge-0/0/1", "UP"}, {"ge-0/0/2", "DOWN"}}));
  EXPECT_FALSE(session->GetIsStarted());
  EXPECT_TRUE(log.Contains(command->GetName() + "::DoPassFailRun: Begin.", edc_ports_test::kContentLogger));
  EXPECT_TRUE(log.Contains(command->GetName() + "::DoPassFailRun: End.", edc_ports_test::kContentLogger));

  const auto sent = sim.received("Dut_1.GetAllPorts");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
  // The path is the type's folder plus the file that the fixture maps to GET_ALLPORTS for TypeA.
  EXPECT_EQ(sent[0].message.get_member_string(1, "TestCaseFile"), TypeFolder("TypeA") + "/ports.vxtc");
  EXPECT_EQ(sent[0].message.get_member_uint16(1, "WaitTime"), 9);

  // Opened before the listing and closed after it.
  std::vector<std::string> order;
  // Opening a session may send other requests as well. Keeping just these three names checks their
  // relative order, and that each was sent once, without fixing the rest of the traffic.
  for (const auto& m : sim.received()) {
    const std::string name = m.message.get_request_name();
    if (name == "Dut_1.StartSession" || name == "Dut_1.GetAllPorts" || name == "Dut_1.StopSession")
      order.push_back(name);
  }
  EXPECT_EQ(order, (Texts{"Dut_1.StartSession", "Dut_1.GetAllPorts", "Dut_1.StopSession"}));
}

// The counterpart of the closed session: here the test opens it, so the command must neither start
// nor stop it.
TEST_F(GetAllPorts, OpenSessionStaysOpenAndTheSimulatorsDeclaredPortsComeBack) {
  CExternalDeviceSession* session = AddSession("TypeA", {"p1", "p2"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  // Drops the StartSession that Connect itself caused. Otherwise the check for no StartSession
  // below would fail on the test's own request.
  sim.clearReceived();

  auto* command = Run(session->GetObjectHandle());
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_TRUE(session->GetIsStarted());
  EXPECT_TRUE(sim.received("Dut_1.StartSession").empty());
  EXPECT_TRUE(sim.received("Dut_1.StopSession").empty());
  // No scenario is loaded, so the simulator answers from the ports the session declared, p1 and
  // p2, and reports both as UP.
  EXPECT_EQ(command->GetConstPortNameList().GetItems(), (Texts{"p1", "p2"}));
  EXPECT_EQ(PortsOf(session), (Ports{{"p1", "UP"}, {"p2", "UP"}}));
}

// TypeB has no GET_ALLPORTS entry, which fails the command for a session of type 0. A VMWARE
// session gets past that check and the request still goes out.
TEST_F(GetAllPorts, VmwareSessionWithoutMappingSendsAnEmptyTestCase) {
  CExternalDeviceSession* session = AddSession("TypeB", {}, CExternalDeviceSession::VMWARE);
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());

  auto* command = Run(session->GetObjectHandle());
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  const auto sent = sim.received("Dut_1.GetAllPorts");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.get_member_string(1, "TestCaseFile"), "");
  // The session declared no ports, so these three names are the simulator's own answer for such a
  // session.
  EXPECT_EQ(command->GetConstPortNameList().GetItems(),
            (Texts{"GigabitEthernet0/0", "GigabitEthernet0/1", "GigabitEthernet0/2"}));
}

// Runs one command object twice. The first run fills the lists with p1 and UP, so the failing
// second run has earlier results that it could wrongly overwrite.
TEST_F(GetAllPorts, FailedReplyKeepsTheListsAndThePortsAndClosesTheSessionItOpened) {
  CExternalDeviceSession* session = AddSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  auto* command = Run(session->GetObjectHandle());
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(command->IsPassed()) << command->GetErrorText();
  ASSERT_EQ(command->GetConstPortNameList().GetItems(), Texts{"p1"});

  // The refusal carries lists of its own, x and DOWN. If the command stored them before looking at
  // Return, the checks below would find them in place of p1 and UP.
  Scenario(
      "rules:\n  - request: Dut_1.GetAllPorts\n    Return: false\n    ErrorInfo: no prompt\n"
      "    PortList: [x]\n    PortStatusList: [DOWN]\n");
  // Clears the outcome of the first run before the command is executed again; the port lists are
  // expected to survive both this and the failure.
  command->Reset();
  command->Execute();
  EXPECT_TRUE(command->IsFailed());
  EXPECT_EQ(command->GetPassFailState(), kFailed);
  // The text is put together from the session's name and the reply's ErrorInfo, and it begins with
  // a blank that the comparison includes.
  EXPECT_EQ(command->GetErrorText(), " Session " + session->GetName() + " got error:no prompt");
  EXPECT_EQ(command->GetConstPortNameList().GetItems(), Texts{"p1"});
  EXPECT_EQ(command->GetConstPortStatusList().GetItems(), Texts{"UP"});
  EXPECT_EQ(PortsOf(session), (Ports{{"p1", "UP"}}));
  EXPECT_FALSE(session->GetIsStarted());
  // One stop for each run: the session was closed before both, so the command opened it twice and
  // had to close it twice, the second time after a failure.
  EXPECT_EQ(sim.received("Dut_1.StopSession").size(), 2u);
}

// Two ways of getting no proper reply, each with a session in the opposite state, to show that the
// state found at the start decides whether the session is closed at the end.
TEST_F(GetAllPorts, TimeOutAndLostConnectionFailTheRunAndLeaveTheSessionAsFound) {
  CExternalDeviceSession* closed = AddSession("TypeA");
  ASSERT_NE(closed, nullptr);
  Scenario("rules:\n  - request: Dut_1.GetAllPorts\n    noReply: true\n");
  // A wait of 1 keeps the test short, since the simulator will never answer.
  auto* timedOut = Run(closed->GetObjectHandle(), 1);
  ASSERT_NE(timedOut, nullptr);
  EXPECT_TRUE(timedOut->IsFailed());
  EXPECT_EQ(timedOut->GetErrorText(), " time out");
  EXPECT_EQ(timedOut->GetPassFailState(), kFailed);
  EXPECT_FALSE(closed->GetIsStarted());
  // The command had opened this session itself, so it must close it even though the listing timed
  // out.
  EXPECT_EQ(sim.received("Dut_1.StopSession").size(), 1u);

  // A lost connection answers with Return, ErrNo and ErrorInfo only: the run still fails with its text.
  CExternalDeviceSession* open = AddSession("TypeA");
  ASSERT_NE(open, nullptr);
  Scenario("rules:\n  - request: Dut_1.GetAllPorts\n    dropConnection: true\n");
  ASSERT_TRUE(open->Connect());
  auto* dropped = Run(open->GetObjectHandle());
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dropped->IsFailed());
  const std::string prefix = " Session " + open->GetName() + " got error:";
  // Only the start of the text is fixed. What follows describes the lost connection, so the test
  // asks for nothing more than that it is not empty.
  EXPECT_EQ(dropped->GetErrorText().rfind(prefix, 0), 0u) << dropped->GetErrorText();
  EXPECT_GT(dropped->GetErrorText().size(), prefix.size());
  // The session still counts as started although its connection dropped, because the command did
  // not open it and so leaves it alone.
  EXPECT_TRUE(open->GetIsStarted());
  EXPECT_TRUE(dropped->GetConstPortNameList().IsEmpty());
}

// Covers zero, a number without an object, and two objects of the wrong kind. All four must give
// the same error, so a handle that resolves is not enough: it must resolve to a session.
TEST_F(GetAllPorts, SessionHandleMustNameASession) {
  CExternalDeviceSession* session = AddSession("TypeA");
  ASSERT_NE(session, nullptr);
  const std::string text = "The handle shouldn't be empty for CExternalDeviceGetAllPortsCommand.";
  struct Case {
    const char* name;
    ::kel::framework::StcHandle handle;
  };
  const Case cases[] = {
      {"no handle", 0},
      {"a handle of no object", 12345},
      {"the device instead of its session", session->GetParent()->GetObjectHandle()},
      {"the project", project->GetObjectHandle()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new command, so its validation context holds only that case's error and the
    // count of 1 is meaningful.
    auto* command = Run(c.handle);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->IsFailed());
    EXPECT_EQ(command->GetStatus(), text);
    EXPECT_EQ(command->GetPassFailState(), kFailed);
    const auto& errors = command->GetValidationContext().GetErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The validation error puts the command's name and " :" before the text, while the status
    // carries the text alone.
    EXPECT_EQ(errors[0].message, command->GetName() + " :" + text);
  }
  // Checked once after the loop: none of the four cases may have opened a session or asked for a
  // listing.
  EXPECT_TRUE(sim.received("Dut_1.GetAllPorts").empty());
  EXPECT_TRUE(sim.received("Dut_1.StartSession").empty());
}

// Two failures at different steps. A missing mapping is found before the session is opened, and a
// refused opening is found before the listing is requested.
TEST_F(GetAllPorts, UnmappedTypeAndUnopenableSessionFailBeforeAnyListing) {
  CExternalDeviceSession* unmapped = AddSession("TypeB");
  ASSERT_NE(unmapped, nullptr);
  auto* command = Run(unmapped->GetObjectHandle());
  ASSERT_NE(command, nullptr);
  // This is resource 0x31000008 with {1} filled by GET_ALLPORTS and {2} by the device type, TypeB.
  const std::string text =
      "There's no corresponding test case file for GET_ALLPORTS command on external device type TypeB";
  EXPECT_TRUE(command->IsFailed());
  EXPECT_EQ(command->GetErrorText(), text);
  EXPECT_EQ(command->GetStatus(), text);
  EXPECT_EQ(command->GetPassFailState(), kFailed);
  // The mapping is checked first, so a command that cannot succeed never opens the session.
  EXPECT_TRUE(sim.received("Dut_1.StartSession").empty());

  CExternalDeviceSession* refused = AddSession("TypeA");
  ASSERT_NE(refused, nullptr);
  Scenario("rules:\n  - request: Dut_1.StartSession\n    Return: false\n");
  auto* second = Run(refused->GetObjectHandle());
  ASSERT_NE(second, nullptr);
  const std::string failed = "failed to connect ExternalDevice with Session " + refused->GetName();
  EXPECT_TRUE(second->IsFailed());
  EXPECT_EQ(second->GetErrorText(), failed);
  EXPECT_EQ(second->GetStatus(), failed);
  EXPECT_EQ(second->GetPassFailState(), kFailed);
  // Holds for both halves of the test, as the received requests are not cleared in between.
  EXPECT_TRUE(sim.received("Dut_1.GetAllPorts").empty());
}

// Pins the defaults of a command nobody has configured; the other tests replace both the wait time
// and the session.
TEST_F(GetAllPorts, NewCommandWaits120Seconds) {
  auto* command = MakeCommand<CExternalDeviceGetAllPortsCommand>();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetWaitTime(), 120u);
  EXPECT_EQ(command->GetSession(), 0u);
  EXPECT_TRUE(command->GetConstPortNameList().IsEmpty());
}

}  // namespace
}  // namespace configurator
}  // namespace kel
