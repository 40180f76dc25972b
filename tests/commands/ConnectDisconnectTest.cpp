// The connect and disconnect commands against the simulator.
#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../sessions/SessionTestSupport.h"
#include "commands/ExternalDeviceSessionConnectCommand.h"
#include "commands/ExternalDeviceSessionDisconnectCommand.h"
#include "support/Wait.h"

namespace edc_sessions_test {
namespace {

using ::kel::configurator::CExternalDevicePassFailCommand;
using ::kel::configurator::CExternalDeviceSessionConnectCommand;
using ::kel::configurator::CExternalDeviceSessionDisconnectCommand;
using ::kel::configurator::EDC_SESSION_STATE;

// Fixture for commands run against the simulator. It remembers the commands a test makes so that
// TearDown can delete them, and it can prepare a pair of sessions of which one start goes wrong.
class ConnectDisconnect : public SessionFixture {
 protected:
  void TearDown() override {
    // The commands go first, while what the base fixture set up for them is still there.
    for (CScriptable* c : m_commands) c->MarkDelete();
    SessionFixture::TearDown();
  }
  // Creates a command by its class id. With an empty `handles` the command's own handle list is
  // left alone, which means the project as target; otherwise the given handles replace it.
  template <typename T>
  T* NewCommand(const std::vector<uint32_t>& handles = {}) {
    T* command = dynamic_cast<T*>(CScriptableCreator::Create(T::CLASS_ID));
    EXPECT_NE(command, nullptr);
    if (command != nullptr && !handles.empty()) command->GetHandleList().Set(handles);
    m_commands.push_back(command);
    return command;
  }
  // Two sessions of devices of their own; the scenario `rule` (indented lines of a rule) applies to the
  // second one's start.
  std::pair<CExternalDeviceSession*, CExternalDeviceSession*> TwoSessionsWithStartRule(
      const std::string& rule) {
    CExternalDeviceSession* first = AddSession(AddDevice());
    CExternalDeviceSession* second = AddSession(AddDevice());
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    // The rule picks its session by name, so it can be written only once the second session
    // exists. The caller's lines are appended to the same rule and need its four-space indent.
    if (second != nullptr)
      m_sim.loadScenarioText("rules:\n  - request: Dut_1.StartSession\n    session: " + second->GetName() +
                             "\n" + rule);
    // Either pointer may be null, because the EXPECT checks above record a failure without
    // stopping; callers assert both before use.
    return {first, second};
  }
  std::vector<CScriptable*> m_commands;
};

// Notes, at each state callback, whether the session was started and which thread made the call.
// The two vectors grow together, so threads[i] belongs to seen[i]. There is no lock: the tests
// read the vectors after Execute has returned. `session` must be set before the callback is
// registered.
struct StateWatcher {
  std::vector<bool> seen;
  std::vector<std::thread::id> threads;
  CExternalDeviceSession* session = nullptr;
  void Fire() {
    seen.push_back(session->GetIsStarted());
    threads.push_back(std::this_thread::get_id());
  }
};

TEST_F(ConnectDisconnect, NewCommandsTargetTheProjectAndWait180Seconds) {
  auto* connect = NewCommand<CExternalDeviceSessionConnectCommand>();
  auto* disconnect = NewCommand<CExternalDeviceSessionDisconnectCommand>();
  // No handle was passed to NewCommand, so this is the list as the command's creation left it.
  for (auto handles : {connect->GetConstHandleList().GetItems(), disconnect->GetConstHandleList().GetItems()})
    EXPECT_EQ(handles, std::vector<uint32_t>{m_project->GetObjectHandle()});
  EXPECT_EQ(connect->GetWaitTime(), 180u);
  EXPECT_EQ(disconnect->GetWaitTime(), 180u);
}

// The command gets no handles and so works from the project, which must lead it to sessions on two
// different devices.
TEST_F(ConnectDisconnect, ConnectWithTheProjectStartsEveryClosedSession) {
  CExternalDevice* first = AddDevice();
  CExternalDeviceSession* a = AddSession(first);
  CExternalDeviceSession* b = AddSession(AddDevice());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  StateWatcher watcher;
  watcher.session = a;
  a->RegisterDelegate(EDC_SESSION_STATE, ::kel::framework::MakeDelegate(&watcher, &StateWatcher::Fire));

  auto* connect = NewCommand<CExternalDeviceSessionConnectCommand>();
  // Any value other than the default of 180 would do: it lets the StartSession check below tell
  // that the command's own wait time is sent.
  connect->SetWaitTime(20);
  EXPECT_TRUE(connect->Execute(false));
  EXPECT_EQ(connect->GetPassFailState(), 1);
  EXPECT_EQ(connect->GetStatus(), "Command Successful");
  EXPECT_TRUE(a->GetIsStarted());
  EXPECT_TRUE(b->GetIsStarted());

  // Each device was applied before its start.
  const auto all = m_sim.received();
  std::vector<std::string> names;
  for (const auto& r : all) names.push_back(r.message.get_request_name());
  // One ConfigSession for each of the two sessions; a repeated or skipped declaration would change
  // the count.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Dut_1.ConfigSession"), 2);
  const auto starts = Received("Dut_1.StartSession");
  ASSERT_EQ(starts.size(), 2u);
  for (const auto& s : starts) EXPECT_EQ(s.get_member_uint16(1, "WaitTime"), 20);
  for (const auto& info : m_sim.sessions()) EXPECT_TRUE(info.open) << info.name;

  // The state changed on the reply thread, with the delegates.
  ASSERT_EQ(watcher.seen, std::vector<bool>{true});
  // Index 0 exists because the assertion above found exactly one callback. A different thread
  // shows that the session was marked started when the reply arrived, not by the command while it
  // was sending.
  EXPECT_NE(watcher.threads[0], std::this_thread::get_id());
  // The watcher is a local object, so its delegate has to leave the session before the test
  // returns. A second delegate made from the same object and method serves to name the one to
  // remove.
  a->UnegisterDelegate(EDC_SESSION_STATE, ::kel::framework::MakeDelegate(&watcher, &StateWatcher::Fire));
}

TEST_F(ConnectDisconnect, ConnectOnAnOpenSessionSendsNothingAndPasses) {
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  // The flag is set by hand and no connection is made. If the command sent anything, the
  // simulator's list below would not be empty, so the pass must come from the state alone.
  session->SetIsStartedState(true);
  auto* connect = NewCommand<CExternalDeviceSessionConnectCommand>({session->GetObjectHandle()});
  EXPECT_TRUE(connect->Execute(false));
  EXPECT_EQ(connect->GetPassFailState(), 1);
  EXPECT_EQ(connect->GetErrorText(), "");
  EXPECT_TRUE(m_sim.received().empty());
}

// One refusal out of two is enough to fail the command, yet the session that was accepted stays
// started. The error text names the refused session and carries the ErrorInfo of its reply.
TEST_F(ConnectDisconnect, ConnectFailsForTheSessionWhoseStartIsRefused) {
  auto [good, bad] = TwoSessionsWithStartRule("    Return: false\n    ErrorInfo: \"login refused\"\n");
  ASSERT_TRUE(good != nullptr && bad != nullptr);
  auto* connect =
      NewCommand<CExternalDeviceSessionConnectCommand>({good->GetObjectHandle(), bad->GetObjectHandle()});
  EXPECT_FALSE(connect->Execute(false));
  EXPECT_EQ(connect->GetPassFailState(), 2);
  EXPECT_EQ(connect->GetErrorText(), " Session " + bad->GetName() + " got error:login refused");
  EXPECT_TRUE(good->GetIsStarted());
  EXPECT_FALSE(bad->GetIsStarted());
  EXPECT_EQ(bad->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_FAILED);
}

TEST_F(ConnectDisconnect, DisconnectClosesOpenSessionsAndSkipsClosedOnes) {
  CExternalDeviceSession* open = AddSession(AddDevice());
  CExternalDeviceSession* closed = AddSession(AddDevice());
  ASSERT_NE(open, nullptr);
  ASSERT_NE(closed, nullptr);
  // Connecting directly, without a command, puts one session in the started state; its requests
  // are then cleared so that what is counted later comes from the disconnect.
  ASSERT_TRUE(open->Connect());
  m_sim.clearReceived();

  auto* disconnect = NewCommand<CExternalDeviceSessionDisconnectCommand>();
  disconnect->SetWaitTime(20);
  EXPECT_TRUE(disconnect->Execute(false));
  EXPECT_EQ(disconnect->GetPassFailState(), 1);
  EXPECT_FALSE(open->GetIsStarted());
  // No apply before a disconnect: the stop is the only request.
  const auto all = m_sim.received();
  // Two sessions are targeted through the project but one request arrives, so the closed session
  // was passed over without failing the command.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message.get_request_name(), "Dut_1.StopSession");
  EXPECT_EQ(all[0].message.get_member_uint32(1, "SessionId"), open->GetObjectHandle());
  EXPECT_EQ(all[0].message.get_member_uint16(1, "WaitTime"), 20);
}

TEST_F(ConnectDisconnect, DisconnectErrorReplyStillLeavesTheSessionClosed) {
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  // Loaded after Connect, and it matches the stop request alone, so the session is really open
  // when the refusal comes.
  m_sim.loadScenarioText(
      "rules:\n  - request: Dut_1.StopSession\n    Return: false\n    ErrorInfo: \"busy\"\n");
  auto* disconnect = NewCommand<CExternalDeviceSessionDisconnectCommand>({session->GetObjectHandle()});
  EXPECT_FALSE(disconnect->Execute(false));
  EXPECT_EQ(disconnect->GetPassFailState(), 2);
  EXPECT_EQ(disconnect->GetErrorText(), " Session " + session->GetName() + " got error:busy");
  // The command reports the refusal, but the session does not go back to started: a failed stop
  // leaves nothing to disconnect a second time.
  EXPECT_FALSE(session->GetIsStarted());
}

// A command has room for one session's reason in its error text, so the others must be found on
// the sessions and in the log. The test checks all three places for two failures in one run.
TEST_F(ConnectDisconnect, EveryFailedSessionLeavesItsReason) {
  // Both sessions' sends fail without a reply from the Device Vantor: its connection is gone.
  CExternalDeviceSession* first = AddSession(AddDevice());
  CExternalDeviceSession* second = AddSession(AddDevice());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(first->Connect());
  ASSERT_TRUE(second->Connect());
  m_sim.stop();
  // Both messengers must have seen the loss first, or a send may still go out and be answered as lost.
  ASSERT_TRUE(edc_test_support::WaitUntil([&] {
    return !static_cast<::kel::core::CExternalDevice*>(first->GetParent())->IsConnected() &&
           !static_cast<::kel::core::CExternalDevice*>(second->GetParent())->IsConnected();
  }));

  auto* disconnect = NewCommand<CExternalDeviceSessionDisconnectCommand>();
  disconnect->SetWaitTime(5);
  EXPECT_FALSE(disconnect->Execute(false));
  EXPECT_EQ(disconnect->GetPassFailState(), 2);
  // Which session fails first is not fixed, so the expected one is worked out from the failure
  // order. With orders 1 and 2, for example, the session holding 1 is the one the error text must
  // name.
  CExternalDeviceSession* firstFailed =
      first->GetCommandFailureOrder() < second->GetCommandFailureOrder() ? first : second;
  EXPECT_EQ(disconnect->GetErrorText(),
            " Session " + firstFailed->GetName() + " got error:" + firstFailed->GetCommandFailure());
  for (CExternalDeviceSession* session : {first, second}) {
    EXPECT_EQ(session->GetCommandStatus(), CExternalDeviceSession::CMD_STATUS_FAILED);
    // The reason contains the name of the request that could not be sent, which tells this failure
    // from a refusal by the other side.
    EXPECT_NE(session->GetCommandFailure().find("Dut_1.StopSession"), std::string::npos)
        << session->GetCommandFailure();
    auto line = m_log.Find("Session " + session->GetName() + " failed: " + session->GetCommandFailure());
    ASSERT_TRUE(line.has_value()) << session->GetName();
    EXPECT_EQ(line->level, ::kel::framework::LogLevel::Error);
    EXPECT_FALSE(session->GetIsStarted());
  }
}

TEST_F(ConnectDisconnect, DisconnectTimesOutAgainstASlowVantor) {
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Connect());
  // The reply is held back for 3000 ms while the command below waits 1 s, so the time-out comes
  // first with two seconds to spare.
  m_sim.loadScenarioText("rules:\n  - request: Dut_1.StopSession\n    delayMs: 3000\n");
  StateWatcher watcher;
  watcher.session = session;
  session->RegisterDelegate(EDC_SESSION_STATE, ::kel::framework::MakeDelegate(&watcher, &StateWatcher::Fire));

  auto* disconnect = NewCommand<CExternalDeviceSessionDisconnectCommand>({session->GetObjectHandle()});
  disconnect->SetWaitTime(1);
  EXPECT_FALSE(disconnect->Execute(false));
  EXPECT_EQ(disconnect->GetPassFailState(), 2);
  EXPECT_EQ(disconnect->GetErrorText(), " time out");
  // False although no reply has come: the session is closed without waiting for the other side's
  // answer.
  EXPECT_FALSE(session->GetIsStarted());
  // Closed on the command's own thread, before the request went out.
  ASSERT_EQ(watcher.seen, std::vector<bool>{false});
  EXPECT_EQ(watcher.threads[0], std::this_thread::get_id());
  session->UnegisterDelegate(EDC_SESSION_STATE,
                             ::kel::framework::MakeDelegate(&watcher, &StateWatcher::Fire));
}

TEST_F(ConnectDisconnect, ATimeOutNamesTheSessionThatDidNotAnswer) {
  auto [answering, silent] = TwoSessionsWithStartRule("    noReply: true\n");
  ASSERT_TRUE(answering != nullptr && silent != nullptr);
  // Created without handles, the command targets the project and so waits for both sessions; the
  // rule leaves the second one without a reply.
  auto* connect = NewCommand<CExternalDeviceSessionConnectCommand>();
  connect->SetWaitTime(1);
  EXPECT_FALSE(connect->Execute(false));
  EXPECT_EQ(connect->GetPassFailState(), 2);
  EXPECT_EQ(connect->GetErrorText(), " time out");
  EXPECT_EQ(connect->GetStatus(), " time out");
  // The time-out fails the command as a whole but does not undo the start that was answered in
  // time.
  EXPECT_TRUE(answering->GetIsStarted());
  // The error text is just " time out", so this log line is where the missing session can be
  // found. With a wait of 1 s and two sessions, one of them silent, it reads 1 of 2 and 1
  // answered.
  const std::string line =
      "Time out after 1 s: 1 of 2 sessions did not answer: " + silent->GetName() + " (1 answered)";
  auto record = m_log.Find(line);
  ASSERT_TRUE(record.has_value()) << line;
  EXPECT_EQ(record->level, ::kel::framework::LogLevel::Warn);
  EXPECT_EQ(record->logger, "content.Device.configurator");
}

TEST_F(ConnectDisconnect, ResetClearsThePassFailState) {
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  auto* connect = NewCommand<CExternalDeviceSessionConnectCommand>({session->GetObjectHandle()});
  ASSERT_TRUE(connect->Execute(false));
  ASSERT_EQ(connect->GetPassFailState(), 1);
  // The state goes from 1, passed, back to 0, the value of a command with no result; 2 would be a
  // failure.
  EXPECT_TRUE(connect->Reset());
  EXPECT_EQ(connect->GetPassFailState(), 0);
}

TEST_F(ConnectDisconnect, PassFailBaseIsAbstract) {
  try {
    CScriptableCreator::Create(CExternalDevicePassFailCommand::CLASS_ID);
    // Reached when Create returns normally, so a missing exception fails the test instead of
    // passing unnoticed.
    FAIL() << "created";
  } catch (const ::kel::framework::CKelLogicError& e) {
    EXPECT_EQ(std::string(e.what()), "Trying to create an abstract class : CExternalDevicePassFailCommand");
  }
}

}  // namespace
}  // namespace edc_sessions_test
