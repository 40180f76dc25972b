// The custom-polling observer and its start and stop commands against the simulated Device Vantor: the
// subscription request, the session's result columns, errors, closed sessions, and a Device Vantor that
// cannot be reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObserversFixture.h"
#include "commands/ExternalDeviceCustomPollingStartCommand.h"
#include "commands/ExternalDeviceCustomPollingStopCommand.h"
#include "commands/ExternalDevicePortStatsStartCommand.h"
#include "commands/ExternalDeviceSessionDisconnectCommand.h"
#include "kelhost/LogRecorder.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCPollingObject.h"
#include "observers/EDCPortStatsObject.h"
#include "results/ExternalDeviceCustomPollingCommandResults.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::core::CExternalDevice;
using ::kel::framework::CLogRecorder;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::ResultChild;
using Results = CExternalDeviceCustomPollingCommandResults;

// Tests custom polling from two sides: commands run against the simulator, whose received requests
// are then counted, and hand-built notifications are passed straight to the observer's
// OnNotifyMsg. The observer is a child of the device, but the columns it fills belong to a result
// child of the session, hence the two lookup helpers. Tests that pass their own notifications
// first load a one-hour interval, so that the simulator's do not overwrite the columns. Simulator
// notifications are delivered while a wait has the task hold released.
constexpr const char kUser[] = "user.Device.configurator";

class PollingObject : public edc_observers_test::ObserversFixture {
 protected:
  // Goes through the session's parent, since the polling observer hangs under the device and a
  // lookup on the session itself would miss it.
  CEDCPollingObject* ObserverOf(CExternalDeviceSession* session) {
    return ChildOf<CEDCPollingObject>(DeviceOf(session));
  }

  // Null until the session has a result child; a plain child of the same class does not count.
  // Tests use the null to show that a notification wrote nothing.
  static Results* ResultOf(CExternalDeviceSession* session) {
    return dynamic_cast<Results*>(session->GetObject(Results::CLASS_ID, ResultChild));
  }

  // Takes the interval in seconds. Run cannot be used here because it executes the command at
  // once, before an interval could be set.
  CExternalDeviceCustomPollingStartCommand* Start(CExternalDeviceSession* session, uint32_t interval = 10) {
    auto* start = MakeCommand<CExternalDeviceCustomPollingStartCommand>();
    start->GetHandleList().Set(std::vector<uint32_t>{session->GetObjectHandle()});
    start->SetInterval(interval);
    start->Execute();
    return start;
  }
};

// The column count is separate from the number of entries, so a test can make the two disagree.
// The defaults describe a notification without an error.
lynrpc::Message PollingNotify(uint32_t notifier, uint16_t columnCount, const std::vector<std::string>& result,
                              const std::string& errNo = "NONE", const std::string& errorInfo = "") {
  lynrpc::Message m;
  m.set_request_name(kDutPollingNotify);
  m.set_msg_type(0);
  m.add_member(1, "asyncNotifierId", notifier);
  m.add_member(1, "ErrorInfo", errorInfo);
  m.add_member(1, "ColumnCount", columnCount);
  // Numbers travel as text too, which leaves the conversion to the observer.
  lynrpc::Tm_array texts(lynrpc::TMV_STRING);
  for (const std::string& t : result) texts.add_member(t);
  m.add_member(1, "Result", texts);
  m.add_member(1, "ErrNo", errNo);
  return m;
}

TEST_F(PollingObject, PollingFillsTheSessionResultUntilStopped) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  auto* start = Start(session, 10);
  EXPECT_TRUE(start->IsPassed()) << start->GetErrorText();
  EXPECT_EQ(start->GetAlias(), "CPU load");
  CEDCPollingObject* observer = ObserverOf(session);
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::RUNNING);

  // Read without a wait: a start that passed has already got its request to the simulator.
  const auto requests = sim.received(kDutRequestPollingNotification);
  ASSERT_EQ(requests.size(), 1u);
  const lynrpc::Message& rq = requests[0].message;
  // The observer's own handle serves as the notifier id, and the delete request below must carry
  // the same one.
  EXPECT_EQ(rq.get_member_uint32(1, "asyncNotifierId"), observer->GetObjectHandle());
  // The command takes seconds and the request milliseconds: 10 becomes 10000.
  EXPECT_EQ(rq.get_member_uint32(1, "asyncNotifierIntervalMsec"), 10000u);
  EXPECT_EQ(rq.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
  EXPECT_EQ(rq.get_member_string(1, "TestCaseFile"), observer->GetTestCaseFile());
  EXPECT_NE(observer->GetTestCaseFile().find("poll.vxtc"), std::string::npos);

  // The simulator's columns: the notification's number and ten times it.
  ASSERT_TRUE(
      WaitUntil([&] { return ResultOf(session) != nullptr && ResultOf(session)->GetColumn1() >= 2; }));
  Results* result = ResultOf(session);
  // The second notification, for example, brings 2 and 20. The test has the hold back after its
  // wait, so no delivery can fall between the two reads.
  EXPECT_DOUBLE_EQ(result->GetColumn2(), 10 * result->GetColumn1());
  EXPECT_EQ(result->GetTimestamp(), "0");
  // Equal counts with and without the ResultChild filter show that repeated notifications reuse
  // one object and leave no plain child beside it.
  EXPECT_EQ(session->GetObjects(Results::CLASS_ID).size(), 1u);
  EXPECT_EQ(session->GetObjects(Results::CLASS_ID, ResultChild).size(), 1u);

  auto* stop = MakeCommand<CExternalDeviceCustomPollingStopCommand>();
  // The stop gets the device's handle where the start got the session's; other tests stop through
  // the session, and both must reach the same observer.
  stop->GetHandleList().Set(std::vector<uint32_t>{DeviceOf(session)->GetObjectHandle()});
  stop->Execute();
  EXPECT_TRUE(stop->IsPassed()) << stop->GetErrorText();
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);
  ASSERT_TRUE(WaitForRequest(kDutDeletePollingNotification));
  EXPECT_EQ(sim.received(kDutDeletePollingNotification)[0].message.get_member_uint32(1, "asyncNotifierId"),
            observer->GetObjectHandle());
  EXPECT_TRUE(WaitUntil([&] { return sim.subscriptionCount() == 0; }));
}

TEST_F(PollingObject, ColumnsFollowCountEntriesAndColumnTypes) {
  // 3600000 ms is one hour, so the messages built below are what fills the columns. It must be
  // loaded before the start subscribes.
  sim.loadScenarioText(
      "rules:\n  - request: Dut_1.RequestPollingNotification\n    notify: {intervalMs: 3600000}\n");
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  // A child that is not yet a result child is found and made one.
  auto* result = CScriptableCreator::CreateT<Results>(session);
  ASSERT_NE(result, nullptr);
  // A preset value makes a skipped write visible: column 3 must still be 9 after an entry that is
  // no number.
  result->SetColumn3(9);
  result->SetColumn10("keep");
  ASSERT_TRUE(Start(session)->IsPassed());
  CEDCPollingObject* observer = ObserverOf(session);
  const uint32_t id = observer->GetObjectHandle();

  lynrpc::Message three = PollingNotify(id, 3, {"1.5", "2", "up"});
  observer->OnNotifyMsg(0, &three, nullptr);
  ASSERT_EQ(ResultOf(session), result);
  EXPECT_DOUBLE_EQ(result->GetColumn1(), 1.5);
  EXPECT_DOUBLE_EQ(result->GetColumn2(), 2);
  EXPECT_DOUBLE_EQ(result->GetColumn3(), 9);  // "up" is no number

  std::vector<std::string> twelve;
  // Column 5 is read as a number and column 6 as text, so entry 5 becomes 5 while entry 6 stays
  // "6". The list runs two past column 10, the last one checked.
  for (int i = 1; i <= 12; ++i) twelve.push_back(std::to_string(i));
  lynrpc::Message many = PollingNotify(id, 12, twelve);
  observer->OnNotifyMsg(0, &many, nullptr);
  EXPECT_DOUBLE_EQ(result->GetColumn5(), 5);
  EXPECT_EQ(result->GetColumn6(), "6");
  EXPECT_EQ(result->GetColumn10(), "10");

  // A count above the entries writes only the entries there are.
  lynrpc::Message short_ = PollingNotify(id, 4, {"7"});
  // Count 4 with one entry writes column 1; column 2 keeps the 2 from the twelve-entry message.
  observer->OnNotifyMsg(0, &short_, nullptr);
  EXPECT_DOUBLE_EQ(result->GetColumn1(), 7);
  EXPECT_DOUBLE_EQ(result->GetColumn2(), 2);

  // Fewer columns than entries: the entries beyond the count leave their columns alone.
  lynrpc::Message few = PollingNotify(id, 2, {"20", "30", "40", "50", "60", "x"});
  // Count 2 with six entries writes 20 and 30. Column 3 keeps its earlier 3 instead of taking 40,
  // and column 6 keeps "6" instead of "x".
  observer->OnNotifyMsg(0, &few, nullptr);
  EXPECT_DOUBLE_EQ(result->GetColumn1(), 20);
  EXPECT_DOUBLE_EQ(result->GetColumn2(), 30);
  EXPECT_DOUBLE_EQ(result->GetColumn3(), 3);
  EXPECT_DOUBLE_EQ(result->GetColumn5(), 5);
  EXPECT_EQ(result->GetColumn6(), "6");
  EXPECT_EQ(session->GetObjects(Results::CLASS_ID).size(), 1u);
}

TEST_F(PollingObject, UnknownErrorWarnsAndLeavesTheColumns) {
  sim.loadScenarioText(
      "rules:\n  - request: Dut_1.RequestPollingNotification\n    notify: {intervalMs: 3600000}\n");
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(Start(session)->IsPassed());
  CEDCPollingObject* observer = ObserverOf(session);
  CLogRecorder log;
  // Carries a readable "5" along with the error, so a missing result child proves that the error
  // is judged before the columns are written.
  lynrpc::Message failed = PollingNotify(observer->GetObjectHandle(), 1, {"5"}, "UNKNOWN_ERROR", "timeout");
  observer->OnNotifyMsg(0, &failed, nullptr);
  EXPECT_EQ(log.Count(observer->GetTestCaseFile() + " got error:timeout", kUser), 1u);
  EXPECT_EQ(ResultOf(session), nullptr);
  // Unlike SESSION_NOT_OPEN, this error does not end the polling.
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::RUNNING);

  // Has a request name but no members, so it cannot be read. The observer must log that and return
  // without letting an exception reach its caller.
  lynrpc::Message bad;
  bad.set_request_name(kDutPollingNotify);
  observer->OnNotifyMsg(0, &bad, nullptr);
  EXPECT_TRUE(
      log.FindContaining(observer->GetName() + "::OnNotifyMsg: malformed Dut_1.PollingNotify ignored: ")
          .has_value());
}

TEST_F(PollingObject, SessionNotOpenStopsThePollingOnce) {
  // Every notification carries the error and they come 20 ms apart, so more than one may arrive
  // before the subscription is gone.
  sim.loadScenarioText(
      "notifyIntervalMs: 20\nrules:\n  - request: Dut_1.RequestPollingNotification\n"
      "    notify: {ErrNo: SESSION_NOT_OPEN}\n");
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  // Made before the start, so a warning from the very first notification is recorded.
  CLogRecorder log;
  ASSERT_TRUE(Start(session)->IsPassed());
  CEDCPollingObject* observer = ObserverOf(session);
  ASSERT_TRUE(WaitUntil([&] { return observer->GetStatus() == CEDCObjectObserver::STOPPED; }));
  ASSERT_TRUE(WaitForRequest(kDutDeletePollingNotification));
  EXPECT_TRUE(WaitUntil([&] { return sim.subscriptionCount() == 0; }));
  const std::string warning =
      "Check " + observer->GetTestCaseFile() +
      " file, make sure to remove the session close/exit command in your test case file";
  // Counted after the subscription has gone, when no further notification can add a warning or a
  // second delete request.
  EXPECT_EQ(log.Count(warning, kUser), 1u);
  EXPECT_EQ(sim.received(kDutDeletePollingNotification).size(), 1u);
  EXPECT_EQ(ResultOf(session), nullptr);
}

TEST_F(PollingObject, ClosingTheSessionStopsPollingAndStatisticsOnce) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(Start(session)->IsPassed());
  // Starts a second observer under the same device, so that closing the session has two
  // subscriptions to end.
  auto* stats = Run<CExternalDevicePortStatsStartCommand>({session});
  ASSERT_TRUE(stats->IsPassed()) << stats->GetErrorText();
  CEDCPollingObject* polling = ObserverOf(session);
  auto* portStats = ChildOf<CEDCPortStatsObject>(DeviceOf(session));

  auto* disconnect = MakeCommand<CExternalDeviceSessionDisconnectCommand>();
  disconnect->GetHandleList().Set(std::vector<uint32_t>{session->GetObjectHandle()});
  disconnect->Execute();
  EXPECT_TRUE(disconnect->IsPassed()) << disconnect->GetErrorText();
  // Both are STOPPED as soon as the command returns; the requests to the simulator are waited for
  // separately.
  EXPECT_EQ(polling->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_EQ(portStats->GetStatus(), CEDCObjectObserver::STOPPED);
  ASSERT_TRUE(WaitForRequest(kDutDeletePollingNotification));
  ASSERT_TRUE(WaitForRequest(kDutDeletePortStatsNotification));
  // Waiting for the session stop lets the close reach the simulator before the delete requests are
  // counted.
  ASSERT_TRUE(WaitForRequest(kDutStopSession));
  EXPECT_EQ(sim.received(kDutDeletePollingNotification).size(), 1u);
  EXPECT_EQ(sim.received(kDutDeletePortStatsNotification).size(), 1u);
}

TEST_F(PollingObject, StopWithoutTheDeviceVantorDropsTheLocalRoute) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(Start(session)->IsPassed());
  CEDCPollingObject* observer = ObserverOf(session);
  // Returns after the device has noticed the lost connection, so the stop below runs on a device
  // known to be disconnected.
  StopSimulator(DeviceOf(session));

  auto* stop = Run<CExternalDeviceCustomPollingStopCommand>({session});
  // The stop passes although no delete request can be delivered: ending the polling locally is
  // enough.
  EXPECT_TRUE(stop->IsPassed()) << stop->GetErrorText();
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);

  // Starting again cannot reach the device: the error comes from the assistant.
  auto* start = Start(session);
  EXPECT_TRUE(start->IsFailed());
  // rfind with position 0 yields 0 exactly when the text starts with this prefix; what follows it
  // is left open.
  EXPECT_EQ(start->GetErrorText().rfind(
                " failed to register polling request to external device:" + DeviceOf(session)->GetName() +
                    "error:  Connect to DutAdaptor for ",
                0),
            0u)
      << start->GetErrorText();
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);
}

// Stopping only ends the subscription: a configuration changed meanwhile waits for the next apply.
TEST_F(PollingObject, StopDoesNotApplyTheDevice) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(Start(session)->IsPassed());
  // Opening and starting have already sent configurations, so later counts are compared with this
  // baseline.
  const std::size_t configs = sim.received(kDutConfigSession).size();
  // Leaves a change that has not been sent, which an apply would turn into one more configuration
  // request.
  session->SetUserName("someone-else");

  auto* stop = Run<CExternalDeviceCustomPollingStopCommand>({session});
  EXPECT_TRUE(stop->IsPassed()) << stop->GetErrorText();
  ASSERT_TRUE(WaitForRequest(kDutDeletePollingNotification));
  // Checked after the delete request has arrived, so the stop has done its sending by then.
  EXPECT_EQ(sim.received(kDutConfigSession).size(), configs);

  // The start applies it.
  ASSERT_TRUE(Start(session)->IsPassed());
  EXPECT_EQ(sim.received(kDutConfigSession).size(), configs + 1);
}

TEST_F(PollingObject, BadStartsFailWithTheirTexts) {
  // TypeB maps no CUSTOM_POLLING file, so the start must fail before it subscribes.
  CExternalDeviceSession* session = AddOpenSession("TypeB", {"p1"});
  ASSERT_NE(session, nullptr);
  auto* unmapped = Start(session);
  EXPECT_TRUE(unmapped->IsFailed());
  EXPECT_EQ(
      unmapped->GetErrorText(),
      "There's no corresponding test case file for CUSTOM_POLLING command on external device type TypeB");

  // The limit keeps the milliseconds within 32 bits: 4294967 s gives 4294967000, below the maximum
  // 4294967295, while 4294968 s would exceed it. TypeB is still unmapped, so this text also shows
  // that the interval is checked before the file lookup.
  auto* tooLong = Start(session, 4294968);
  EXPECT_TRUE(tooLong->IsFailed());
  EXPECT_EQ(tooLong->GetErrorText(), "Interval (second) must not exceed 4294967");
  EXPECT_TRUE(sim.received(kDutRequestPollingNotification).empty());
  EXPECT_EQ(ObserverOf(session)->GetStatus(), CEDCObjectObserver::STOPPED);

  // Not executed: it shows the defaults of a new command, which targets the project and takes its
  // alias from the alias file, without any device involved.
  auto* fresh = MakeCommand<CExternalDeviceCustomPollingStartCommand>();
  EXPECT_EQ(fresh->GetConstHandleList().GetItems(), std::vector<uint32_t>{project->GetObjectHandle()});
  EXPECT_EQ(fresh->GetInterval(), 10u);
  EXPECT_EQ(fresh->GetAlias(), "CPU load");
}

}  // namespace
}  // namespace configurator
}  // namespace kel
