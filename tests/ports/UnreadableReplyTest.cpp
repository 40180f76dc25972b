// Replies their handlers cannot read, from a simulated Device Vantor that sends Return and ErrNo as numbers:
// the request engine fails the session once with the reason, and each command records it once, as it
// records a failed reply of that command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PortsFixture.h"
#include "commands/ExternalDeviceCustomNCommand.h"
#include "commands/ExternalDeviceGetAllPortsCommand.h"
#include "commands/ExternalDeviceRefreshPortsStatusCommand.h"
#include "commands/ExternalDeviceResetCommand.h"
#include "commands/ExternalDeviceSessionConnectCommand.h"

namespace kel {
namespace configurator {
namespace {

// Seconds; no reply is late.
constexpr uint32_t kWaitTime = 20;

class UnreadableReply : public edc_ports_test::PortsFixture {
 protected:
  void WrongTypeFor(const std::string& request) {
    Scenario("rules:\n  - request: " + request + "\n    wireFault: wrongType\n");
  }

  template <typename T>
  CExternalDevicePassFailCommand* RunOnHandleList(CExternalDeviceSession* session) {
    T* command = MakeCommand<T>();
    if (command == nullptr) return nullptr;
    command->GetHandleList().Set({session->GetObjectHandle()});
    command->SetWaitTime(kWaitTime);
    command->Execute();
    return command;
  }
};

TEST_F(UnreadableReply, FailsTheSessionAndTheRunOnceWithItsReason) {
  const std::string reason =
      "Malformed reply from the Device Vantor: Message member 'Return' in group 1 is uint32, not bool";
  struct Case {
    const char* request;
    const char* type;
    std::function<CExternalDevicePassFailCommand*(CExternalDeviceSession*)> run;
    bool lastReasonOnly;  // the command's error text is the last failed reply's reason alone
    bool open;            // opened before the run, which then leaves it open
  };
  const Case cases[] = {
      {"Dut_1.Reset", "TypeA",
       [this](CExternalDeviceSession* s) { return RunOnHandleList<CExternalDeviceResetCommand>(s); }, false,
       false},
      {"Dut_1.StartSession", "TypeA",
       [this](CExternalDeviceSession* s) { return RunOnHandleList<CExternalDeviceSessionConnectCommand>(s); },
       false, false},
      {"Dut_1.CustomizedCommand", "TypeB",
       [this](CExternalDeviceSession* s) { return RunOnHandleList<CExternalDeviceCustom1Command>(s); }, true,
       false},
      {"Dut_1.GetAllPorts", "TypeA",
       [this](CExternalDeviceSession* s) -> CExternalDevicePassFailCommand* {
         auto* command = MakeCommand<CExternalDeviceGetAllPortsCommand>();
         if (command == nullptr) return nullptr;
         command->SetSession(s->GetObjectHandle());
         command->SetWaitTime(kWaitTime);
         command->Execute();
         return command;
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    CExternalDeviceSession* session = AddSession(c.type);
    ASSERT_NE(session, nullptr);
    if (c.open) {
      ASSERT_TRUE(session->Connect());
    }
    WrongTypeFor(c.request);
    ::kel::framework::CLogRecorder log;
    CExternalDevicePassFailCommand* command = c.run(session);
    ASSERT_NE(command, nullptr);

    EXPECT_EQ(command->GetPassFailState(), ::kel::framework::CPassFailCommand::PASS_FAIL_STATE_FAILED);
    EXPECT_EQ(command->GetErrorText(),
              c.lastReasonOnly ? reason : " Session " + session->GetName() + " got error:" + reason);
    EXPECT_EQ(session->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_FAILED);
    EXPECT_EQ(session->GetCommandFailure(), reason);
    EXPECT_EQ(log.Count("Session " + session->GetName() + " failed: " + reason), 1u);
    EXPECT_EQ(session->GetIsStarted(), c.open);
    session->GetParent()->MarkDelete();
  }
}

TEST_F(UnreadableReply, OfARefreshFailsItsSessionAndLeavesThePorts) {
  CExternalDeviceSession* session = AddSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  ::kel::core::CExternalDevicePort* port = Port(session, "p1");
  ASSERT_NE(port, nullptr);
  const std::string before = port->GetPortStatus();
  WrongTypeFor("Dut_1.GetPortStatus");
  ::kel::framework::CLogRecorder log;

  auto* command = MakeCommand<CExternalDeviceRefreshPortsStatusCommand>();
  ASSERT_NE(command, nullptr);
  command->GetHandleList().Set({port->GetObjectHandle()});
  command->SetWaitTime(kWaitTime);
  command->Execute();

  const std::string reason =
      "Malformed reply from the Device Vantor: Message member 'ErrNo' in group 1 is uint32, not string";
  EXPECT_EQ(session->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_FAILED);
  EXPECT_EQ(session->GetCommandFailure(), reason);
  EXPECT_EQ(log.Count("Session " + session->GetName() + " failed: " + reason), 1u);
  EXPECT_EQ(port->GetPortStatus(), before);
  EXPECT_NE(command->GetStatus(), "Refresh port status Successful");
}

}  // namespace
}  // namespace configurator
}  // namespace kel
