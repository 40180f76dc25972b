// The refresh-ports-status command against the simulated Device Vantor: one request per session in the
// handle list's order, the status texts it stores on the ports, and the replies and sessions it passes over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortsFixture.h"
#include "commands/ExternalDeviceRefreshPortsStatusCommand.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::core::CExternalDevicePort;
using ::kel::framework::LogLevel;
using Texts = std::vector<std::string>;

// Expected word for word in the user log, both when the session is closed on this side and when
// the reply says SESSION_NOT_OPEN.
const char kNotOpen[] =
    "Session isn't open, make sure ExternalDeviceSessionConnectCommand runs before refreshing port status";

// Adds a runner and two readers, which turn a request's port ids and the ports' statuses into
// plain vectors that can be compared whole.
class RefreshPortsStatus : public edc_ports_test::PortsFixture {
 protected:
  // Builds the handle list from `ports` in the given order, then appends `extra` for handles that
  // belong to no port. The ports must not be null, as each is asked for its handle. The command
  // has finished when it is returned; null means it could not be created.
  CExternalDeviceRefreshPortsStatusCommand* Run(const std::vector<CExternalDevicePort*>& ports,
                                                std::vector<uint32_t> extra = {}, uint32_t waitTime = 20) {
    auto* command = MakeCommand<CExternalDeviceRefreshPortsStatusCommand>();
    if (command == nullptr) return nullptr;
    std::vector<uint32_t> handles;
    for (CExternalDevicePort* p : ports) handles.push_back(p->GetObjectHandle());
    handles.insert(handles.end(), extra.begin(), extra.end());
    command->GetHandleList().Set(handles);
    command->SetWaitTime(waitTime);
    command->Execute();
    return command;
  }

  // Keeps the order of the message, because the order of the ids within a request is part of what
  // the tests check.
  static std::vector<uint32_t> Ids(const lynrpc::Message& m) {
    const lynrpc::Tm_array& ids = m.get_member_array(1, "PortIdList");
    std::vector<uint32_t> out;
    for (int i = 0; i < ids.get_member_count(); ++i) out.push_back(ids.get_member_uint32(i));
    return out;
  }

  // Results follow the order of the argument, not the order of the ports under their device.
  static Texts Statuses(const std::vector<CExternalDevicePort*>& ports) {
    Texts out;
    for (CExternalDevicePort* p : ports) out.push_back(p->GetPortStatus());
    return out;
  }
};

// The handles are interleaved as a2, b1, a1 to show the grouping: session a must get one request
// with a2 then a1, and session b one with b1 alone. A request per port would give three.
TEST_F(RefreshPortsStatus, OneRequestPerSessionWithItsPortsInListOrder) {
  CExternalDeviceSession* a = AddSession("TypeA", {"a1", "a2"});
  CExternalDeviceSession* b = AddSession("TypeA", {"b1"});
  ASSERT_TRUE(a != nullptr && b != nullptr);
  ASSERT_TRUE(a->Connect());
  ASSERT_TRUE(b->Connect());
  CExternalDevicePort* a1 = Port(a, "a1");
  CExternalDevicePort* a2 = Port(a, "a2");
  CExternalDevicePort* b1 = Port(b, "b1");
  ASSERT_TRUE(a1 != nullptr && a2 != nullptr && b1 != nullptr);
  // Statuses are given by port name here and a2 is left out, so the simulator reports it as UP.
  // The expected result is thus DOWN, UP, TESTING for a1, a2, b1.
  Scenario("rules:\n  - request: Dut_1.GetPortStatus\n    PortStatus: {a1: DOWN, b1: TESTING}\n");
  DebugLog debug;
  ::kel::framework::CLogRecorder log;

  // The wait time of 11 differs from the default of the helper, so it can be recognised in both
  // requests.
  auto* command = Run({a2, b1, a1}, {}, 11);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_EQ(command->GetStatus(), "Refresh port status Successful");
  EXPECT_EQ(Statuses({a1, a2, b1}), (Texts{"DOWN", "UP", "TESTING"}));
  EXPECT_TRUE(log.Contains(command->GetName() + "::DoPassFailRun: Begin.", edc_ports_test::kContentLogger));
  EXPECT_TRUE(log.Contains(command->GetName() + "::DoPassFailRun: End.", edc_ports_test::kContentLogger));

  const auto sent = sim.received("Dut_1.GetPortStatus");
  ASSERT_EQ(sent.size(), 2u);
  // The ids to expect are chosen by SessionId, so these checks hold whichever session's request
  // arrives first.
  for (const auto& m : sent) {
    const uint32_t id = m.message.get_member_uint32(1, "SessionId");
    SCOPED_TRACE(id);
    EXPECT_EQ(m.message.get_member_string(1, "TestCaseFile"), TypeFolder("TypeA") + "/status.vxtc");
    EXPECT_EQ(m.message.get_member_uint16(1, "WaitTime"), 11);
    if (id == a->GetObjectHandle()) {
      EXPECT_EQ(Ids(m.message), (std::vector<uint32_t>{a2->GetObjectHandle(), a1->GetObjectHandle()}));
    } else {
      EXPECT_EQ(id, b->GetObjectHandle());
      EXPECT_EQ(Ids(m.message), std::vector<uint32_t>{b1->GetObjectHandle()});
    }
  }
  // The session's record of its last request is not the refresh's to change.
  EXPECT_EQ(a->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_PENDING);
}

// Runs the same three ports through five replies. Only SESSION_NOT_OPEN and UNKNOWN_ERROR keep the
// statuses from being stored; other ErrNo texts, known or not, let them through.
TEST_F(RefreshPortsStatus, ReplyErrNoDecidesWhetherStatusesApply) {
  CExternalDeviceSession* session = AddSession("TypeA", {"p1", "p2", "p3"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  const std::vector<CExternalDevicePort*> ports{Port(session, "p1"), Port(session, "p2"),
                                                Port(session, "p3")};
  ASSERT_TRUE(ports[0] != nullptr && ports[1] != nullptr && ports[2] != nullptr);

  struct Case {
    const char* name;
    const char* rule;
    Texts statuses;   // after the run, from "-" each
    const char* log;  // expected line, or null
    LogLevel level;
  };
  // Texts belong to ports by position. With three handles and the two texts DOWN and TESTING, the
  // third port keeps "-". The two rejected replies carry A, B, C all the same, so that storing
  // them by mistake would show.
  const Case cases[] = {
      {"three handles, two texts",
       "    PortStatusList: [DOWN, TESTING]\n",
       {"DOWN", "TESTING", "-"},
       nullptr,
       LogLevel::Info},
      {"ErrNo INVALID_PARAM still applies",
       "    ErrNo: INVALID_PARAM\n    PortStatusList: [A, B, C]\n",
       {"A", "B", "C"},
       nullptr,
       LogLevel::Info},
      {"ErrNo text outside the table applies",
       "    ErrNo: WHATEVER\n    PortStatusList: [X]\n",
       {"X", "-", "-"},
       nullptr,
       LogLevel::Info},
      {"ErrNo SESSION_NOT_OPEN",
       "    ErrNo: SESSION_NOT_OPEN\n    PortStatusList: [A, B, C]\n",
       {"-", "-", "-"},
       kNotOpen,
       LogLevel::Warn},
      {"ErrNo UNKNOWN_ERROR",
       "    ErrNo: UNKNOWN_ERROR\n    ErrorInfo: collector down\n"
       "    PortStatusList: [A, B, C]\n",
       {"-", "-", "-"},
       "Refresh port status got error:collector down",
       LogLevel::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts a marker on each port that no reply contains, so a port left untouched can be told from
    // one that was updated, and no case inherits the statuses of the one before.
    for (CExternalDevicePort* p : ports) p->SetPortStatus("-");
    // The case's text continues the YAML entry begun here, so its lines need the same four-blank
    // indent to stay inside the rule.
    Scenario(std::string("rules:\n  - request: Dut_1.GetPortStatus\n") + c.rule);
    ::kel::framework::CLogRecorder log;
    auto* command = Run(ports);
    ASSERT_NE(command, nullptr);
    // The command passes in all five cases: a bad reply shows in the log and in the status text,
    // not in the outcome.
    EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
    EXPECT_EQ(Statuses(ports), c.statuses);
    if (c.log != nullptr) {
      auto line = log.Find(c.log);
      // Stops here when the line is missing, since reading through an empty optional below would
      // be undefined.
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(line->logger, edc_ports_test::kUserLogger);
      EXPECT_EQ(line->level, c.level);
      // A rejected reply must at least not leave the success text behind.
      EXPECT_NE(command->GetStatus(), "Refresh port status Successful");
    } else {
      EXPECT_EQ(command->GetStatus(), "Refresh port status Successful");
    }
  }
}

// Unlike the get-all-ports command, which fails when the connection drops, this one passes and
// reports the loss only in the user log.
TEST_F(RefreshPortsStatus, LostConnectionIsLoggedAsAnErrorAndChangesNoPort) {
  CExternalDeviceSession* session = AddSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  CExternalDevicePort* p1 = Port(session, "p1");
  ASSERT_NE(p1, nullptr);
  // The marker would be replaced if any status were applied after the drop.
  p1->SetPortStatus("-");
  Scenario("rules:\n  - request: Dut_1.GetPortStatus\n    dropConnection: true\n");
  ::kel::framework::CLogRecorder log;
  auto* command = Run({p1});
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_EQ(p1->GetPortStatus(), "-");
  // Searches for the fixed beginning only, because the rest of the line depends on how the loss is
  // described.
  auto line = log.FindContaining("Refresh port status got error:");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->logger, edc_ports_test::kUserLogger);
  EXPECT_EQ(line->level, LogLevel::Error);
}

// The closed session comes first in the handle list. If it ended the run, o1 would keep its "-",
// so DOWN on o1 proves that the command went on.
TEST_F(RefreshPortsStatus, ClosedSessionIsPassedOverWithAWarningAndTheOthersGoOn) {
  CExternalDeviceSession* closed = AddSession("TypeA", {"c1"});
  CExternalDeviceSession* open = AddSession("TypeA", {"o1"});
  ASSERT_TRUE(closed != nullptr && open != nullptr);
  ASSERT_TRUE(open->Connect());
  CExternalDevicePort* c1 = Port(closed, "c1");
  CExternalDevicePort* o1 = Port(open, "o1");
  c1->SetPortStatus("-");
  o1->SetPortStatus("-");
  Scenario("rules:\n  - request: Dut_1.GetPortStatus\n    PortStatusList: [DOWN]\n");
  ::kel::framework::CLogRecorder log;

  auto* command = Run({c1, o1});
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  auto line = log.Find(kNotOpen);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->logger, edc_ports_test::kUserLogger);
  EXPECT_EQ(line->level, LogLevel::Warn);
  EXPECT_EQ(c1->GetPortStatus(), "-");
  EXPECT_EQ(o1->GetPortStatus(), "DOWN");
  const auto sent = sim.received("Dut_1.GetPortStatus");
  // The closed session is recognised before sending: the one request belongs to the open session.
  // The command does not open a session itself, as get-all-ports does.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.get_member_uint32(1, "SessionId"), open->GetObjectHandle());
}

// A missing mapping is one of the few things that fail this command, where a closed session or a
// bad reply is merely logged.
TEST_F(RefreshPortsStatus, UnmappedTypeFailsTheCommandWithTheResourceText) {
  CExternalDeviceSession* session = AddSession("TypeB", {"p1"});
  ASSERT_NE(session, nullptr);
  // The session is open, so the failure can only come from the missing GET_PORTSTATUS entry and
  // not from a closed session.
  ASSERT_TRUE(session->Connect());
  auto* command = Run({Port(session, "p1")});
  ASSERT_NE(command, nullptr);
  const std::string text =
      "There's no corresponding test case file for GET_PORTSTATUS command on external device type TypeB";
  EXPECT_TRUE(command->IsFailed());
  EXPECT_EQ(command->GetErrorText(), text);
  EXPECT_EQ(command->GetStatus(), text);
  EXPECT_TRUE(sim.received("Dut_1.GetPortStatus").empty());
}

// Skipping is silent for the outcome: a list with nothing usable in it still passes and sends no
// request.
TEST_F(RefreshPortsStatus, HandlesOfNoPortOrOfAPortWithoutSessionAreSkipped) {
  CExternalDeviceSession* session = AddSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  // Created directly under the project instead of through AddSession, so its port has a device but
  // no session to ask.
  auto* bare = ::kel::framework::CScriptableCreator::CreateT<::kel::core::CExternalDevice>(project);
  ASSERT_NE(bare, nullptr);
  bare->SetPortsInfo({"lonely"}, {});
  ASSERT_EQ(bare->GetPorts().size(), 1u);

  // Four handles, none usable: a port without a session, a number without an object, and a session
  // and a device, which exist but are not ports.
  auto* command = Run({bare->GetPorts()[0]}, {12345, session->GetObjectHandle(), bare->GetObjectHandle()});
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_TRUE(sim.received("Dut_1.GetPortStatus").empty());

  // A VMware session needs no mapping.
  CExternalDeviceSession* vm = AddSession("TypeB", {"v1"}, CExternalDeviceSession::VMWARE);
  ASSERT_NE(vm, nullptr);
  ASSERT_TRUE(vm->Connect());
  auto* vmRun = Run({Port(vm, "v1")});
  ASSERT_NE(vmRun, nullptr);
  EXPECT_TRUE(vmRun->IsPassed()) << vmRun->GetErrorText();
  const auto sent = sim.received("Dut_1.GetPortStatus");
  // The first run sent nothing, so the single request seen here is the VMware session's and no
  // clearing is needed in between.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.get_member_string(1, "TestCaseFile"), "");
  // With no scenario loaded the simulator reports the port as UP, and that text must reach the
  // port.
  EXPECT_EQ(Port(vm, "v1")->GetPortStatus(), "UP");
}

// A timeout leaves the run passed, in contrast to get-all-ports, where the same silence fails the
// command.
TEST_F(RefreshPortsStatus, TimeOutLeavesThePortsAndDoesNotFail) {
  CExternalDeviceSession* session = AddSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  CExternalDevicePort* p1 = Port(session, "p1");
  p1->SetPortStatus("-");
  Scenario("rules:\n  - request: Dut_1.GetPortStatus\n    noReply: true\n");
  // The wait of 1 limits how long the test is held up by a reply that never arrives.
  auto* command = Run({p1}, {}, 1);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
  EXPECT_EQ(p1->GetPortStatus(), "-");
  EXPECT_EQ(command->GetStatus(), "");
}

// The default is longer than the 120 of get-all-ports; the other tests here go through Run, which
// sets 20 unless told otherwise.
TEST_F(RefreshPortsStatus, NewCommandWaits180Seconds) {
  auto* command = MakeCommand<CExternalDeviceRefreshPortsStatusCommand>();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetWaitTime(), 180u);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
