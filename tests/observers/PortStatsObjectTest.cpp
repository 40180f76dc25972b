// The port-statistics observer and its start and stop commands against the simulated Device Vantor: the
// subscription request, the results under the ports, the counted CPU and NIC entries of VMware, and how
// errors, closed sessions and deletion end the subscription.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "ObserversFixture.h"
#include "commands/ExternalDevicePortStatsStartCommand.h"
#include "commands/ExternalDevicePortStatsStopCommand.h"
#include "commands/ExternalDeviceSessionDisconnectCommand.h"
#include "kelhost/CommandStatusManager.h"
#include "kelhost/LogRecorder.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCPortStatsObject.h"
#include "results/ExternalDevicePortResults.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareNicResults.h"
#include "results/ExternalDeviceVmwareResults.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::core::CExternalDevice;
using ::kel::core::CExternalDevicePort;
using ::kel::framework::CCommandStatusManager;
using ::kel::framework::CLogRecorder;
using ::kel::framework::CScriptable;
using ::kel::framework::LogLevel;
using ::kel::framework::ResultChild;

// The observer's trace lines and its complaints about handles and message types are looked up
// under this first logger name, the warnings about the test case file under the second.
constexpr const char kContent[] = "content.Device.configurator";
constexpr const char kUser[] = "user.Device.configurator";

class PortStatsObject : public edc_observers_test::ObserversFixture {
 protected:
  // The observer is a child of the device, not of the session, so the lookup goes through the
  // session's device. Callers check the result for null before they use it.
  CEDCPortStatsObject* ObserverOf(CExternalDeviceSession* session) {
    return ChildOf<CEDCPortStatsObject>(DeviceOf(session));
  }

  // The tests index into this list and use back() for the newest entry, so they depend on results
  // staying in the order in which they were added.
  template <typename T>
  static std::vector<T*> ResultsOf(CScriptable* port) {
    std::vector<T*> out;
    for (CScriptable* obj : port->GetObjects(T::CLASS_ID, ResultChild)) out.push_back(dynamic_cast<T*>(obj));
    return out;
  }

  // Gives null as long as no notification has named the port, because the result object is only
  // created then. Waiting code must therefore test for null before it reads a counter.
  static CExternalDevicePortResults* PortResult(CExternalDevicePort* port) {
    return dynamic_cast<CExternalDevicePortResults*>(
        port->GetObject(CExternalDevicePortResults::CLASS_ID, ResultChild));
  }

  // Starts statistics on `session` and expects the start to pass.
  CEDCPortStatsObject* Start(CExternalDeviceSession* session) {
    // A failed start is only recorded, since an ASSERT cannot be used in a function that returns a
    // value. The observer is returned all the same, so callers go on to check it or its status.
    auto* start = Run<CExternalDevicePortStatsStartCommand>({session});
    EXPECT_TRUE(start->IsPassed()) << start->GetErrorText();
    return ObserverOf(session);
  }
};

// The element type is fixed when the array is made, so an empty list still goes out as a typed
// array. The closed-session test relies on this when it passes no ports.
lynrpc::Tm_array Uint32s(const std::vector<uint32_t>& values) {
  lynrpc::Tm_array a(lynrpc::TMV_UINT32);
  for (uint32_t v : values) a.add_member(v);
  return a;
}

// The CPU and NIC count lists hold 16-bit values, unlike the 32-bit port handles, so they need an
// array of their own type.
lynrpc::Tm_array Uint16s(const std::vector<uint16_t>& values) {
  lynrpc::Tm_array a(lynrpc::TMV_UINT16);
  for (uint16_t v : values) a.add_member(v);
  return a;
}

// A "Dut_1.PortStatsNotify" with one entry per port; entry i counts 100 * (i + 1) packets.
lynrpc::Message PortStatsNotify(uint32_t notifier, const std::vector<uint32_t>& ports,
                                const std::string& errNo = "NONE", const std::string& errorInfo = "") {
  lynrpc::Message m;
  m.set_request_name(kDutPortStatsNotify);
  // Type 0 is the one the observer treats as data. The tests for other message types take a
  // finished message and overwrite this value with 2 or 7.
  m.set_msg_type(0);
  m.add_member(1, "asyncNotifierId", notifier);
  m.add_member(1, "PortIdList", Uint32s(ports));
  lynrpc::Tm_array results(lynrpc::TMV_STRUCT);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    lynrpc::Tm_struct s;
    // The four counters differ by one so that a swapped member shows up: the first port gets 100,
    // 101, 102 and 103, the second 200 to 203.
    const int64_t n = static_cast<int64_t>(100 * (i + 1));
    // A date this old cannot be mistaken for the current time, which lets a test show that the
    // port result does not take its timestamp from the message.
    s.add_member("Timestamp", std::string("1999-01-01 00:00:00"));
    s.add_member("TotalTxCount", n);
    s.add_member("TotalRxCount", n + 1);
    s.add_member("TotalTxRate", n + 2);
    s.add_member("TotalRxRate", n + 3);
    results.add_member(s);
  }
  m.add_member(1, "ResultList", results);
  m.add_member(1, "ErrNo", errNo);
  m.add_member(1, "ErrorInfo", errorInfo);
  return m;
}

// A "Dut_1.PortStatsVmwareNotify"; CPU entry k has CpuId cpuIds[k], NIC entry k NicId nicIds[k].
lynrpc::Message VmwareNotify(uint32_t notifier, const std::vector<uint32_t>& ports,
                             const std::vector<uint16_t>& cpuCounts, const std::vector<uint64_t>& cpuIds,
                             const std::vector<uint16_t>& nicCounts, const std::vector<uint64_t>& nicIds) {
  // Unlike the port list, the CPU and NIC lists are flat and run across all ports; the count lists
  // tell how many entries belong to each port. Nothing here checks that counts and entries agree,
  // so tests can also build messages that contradict themselves.
  lynrpc::Message m;
  m.set_request_name(kDutPortStatsVmwareNotify);
  m.set_msg_type(0);
  m.add_member(1, "asyncNotifierId", notifier);
  m.add_member(1, "PortIdList", Uint32s(ports));
  lynrpc::Tm_array vm(lynrpc::TMV_STRUCT);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    lynrpc::Tm_struct s;
    // Depends on the position of the port, 1000 for the first and 1001 for the second, so a test
    // can tell whose entry ended up in which result.
    s.add_member("AggregateNetworkPerformance", uint64_t{1000 + i});
    s.add_member("TotalCpuTimeReadyState", uint64_t{11});
    s.add_member("TotalCpuTimeWaitingForSwapIn", uint64_t{12});
    s.add_member("AvgCpuPercentageUsage", 33.5);
    s.add_member("AvgCpuMhzUsage", uint64_t{800});
    s.add_member("MemoryActivelyUsed", uint64_t{4096});
    s.add_member("MemoryPercentUsage", 42.5);
    s.add_member("AvgRxRate", uint64_t{90});
    s.add_member("AvgTxRate", uint64_t{100});
    // No count list in these tests contains 99, so a result that copied this member instead of the
    // list's count would be noticed.
    s.add_member("CpuCount", uint16_t{99});
    s.add_member("NicCount", uint16_t{99});
    s.add_member("Timestamp", std::string("2010-07-12 14:03:09"));
    vm.add_member(s);
  }
  m.add_member(1, "VmwareResultList", vm);
  m.add_member(1, "CpuCountList", Uint16s(cpuCounts));
  lynrpc::Tm_array cpus(lynrpc::TMV_STRUCT);
  for (uint64_t id : cpuIds) {
    lynrpc::Tm_struct s;
    // The values follow from the id, so each result can be traced to its entry: CPU 5 has 50 in
    // the five common members and 500 as its used time.
    s.add_member("CpuId", id);
    for (const char* n : {"TotalCpuTimeReadyState", "TotalCpuTimeWaitState", "TotalCpuTimeSystemProcesses",
                          "TotalCpuTimeWaitingForSwapIn", "AvgCpuMhzUsage"})
      s.add_member(n, uint64_t{id * 10});
    s.add_member("TotalUsedCpuTime", uint64_t{id * 100});
    cpus.add_member(s);
  }
  m.add_member(1, "CpuResultList", cpus);
  m.add_member(1, "NicCountList", Uint16s(nicCounts));
  lynrpc::Tm_array nics(lynrpc::TMV_STRUCT);
  for (uint64_t id : nicIds) {
    lynrpc::Tm_struct s;
    s.add_member("NicId", id);
    s.add_member("TotalRxPackets", uint64_t{id * 3});
    s.add_member("TotalTxPackets", uint64_t{id * 4});
    s.add_member("AvgRxRate", uint64_t{5});
    s.add_member("AvgTxRate", uint64_t{6});
    nics.add_member(s);
  }
  m.add_member(1, "NicResultList", nics);
  return m;
}

// The length is compared first because the subtraction is unsigned: for a text shorter than the
// tail it would wrap around and compare() would throw.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(PortStatsObject, TelnetStatisticsFillEveryPortUntilStopped) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1", "p2"});
  ASSERT_NE(session, nullptr);
  CExternalDevice* device = DeviceOf(session);
  CEDCPortStatsObject* observer = Start(session);
  ASSERT_NE(observer, nullptr);
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::RUNNING);
  EXPECT_TRUE(EndsWith(observer->GetTestCaseFile(), "stats.vxtc")) << observer->GetTestCaseFile();

  // The subscription request: the observer as notifier, always 5000 ms, the session and no ports.
  const auto requests = sim.received(kDutRequestPortStatsNotification);
  // The count is asserted before requests[0] is read, since an empty list would make that access
  // undefined.
  ASSERT_EQ(requests.size(), 1u);
  const lynrpc::Message& rq = requests[0].message;
  EXPECT_EQ(rq.get_member_uint32(1, "asyncNotifierId"), observer->GetObjectHandle());
  EXPECT_EQ(rq.get_member_uint32(1, "asyncNotifierIntervalMsec"), 5000u);
  EXPECT_EQ(rq.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
  EXPECT_EQ(rq.get_member_string(1, "TestCaseFile"), observer->GetTestCaseFile());
  EXPECT_EQ(rq.get_member_array(1, "PortIdList").get_member_count(), 0);

  CCommandStatusManager& status = CCommandStatusManager::Instance();
  // Starting turns the start command off and the stop command on for this session. The checks
  // after the stop expect the exact reverse.
  EXPECT_FALSE(
      status.GetCommandStatus(session->GetObjectHandle(), CExternalDevicePortStatsStartCommand::CLASS_ID));
  EXPECT_TRUE(
      status.GetCommandStatus(session->GetObjectHandle(), CExternalDevicePortStatsStopCommand::CLASS_ID));

  const std::vector<CExternalDevicePort*> ports = device->GetPorts();
  ASSERT_EQ(ports.size(), 2u);
  // Both results must exist before a counter is read. Waiting for a count above zero also gives
  // the comparison below some meaning, as 0 would equal twice 0.
  ASSERT_TRUE(WaitUntil([&] {
    return PortResult(ports[0]) != nullptr && PortResult(ports[1]) != nullptr &&
           PortResult(ports[1])->GetTotalTxCount() > 0;
  }));
  // Read under the hold, so both come from the same notification.
  const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  EXPECT_TRUE(std::regex_match(PortResult(ports[0])->GetTimestamp(), stamp))
      << PortResult(ports[0])->GetTimestamp();
  EXPECT_EQ(PortResult(ports[0])->GetTimestamp(), PortResult(ports[1])->GetTimestamp());
  // The simulator counts the second port twice as fast.
  EXPECT_EQ(PortResult(ports[1])->GetTotalTxCount(), 2 * PortResult(ports[0])->GetTotalTxCount());
  EXPECT_GT(PortResult(ports[0])->GetTotalRxCount(), 0);
  EXPECT_GT(PortResult(ports[0])->GetTotalTxRate(), 0);
  EXPECT_GT(PortResult(ports[0])->GetTotalRxRate(), 0);

  // Later notifications update the same objects.
  CExternalDevicePortResults* first = PortResult(ports[0]);
  // The condition looks the result up afresh on every try, so it would also be met by a replaced
  // object. The pointer comparison after it is what proves that the object stayed the same.
  const int64_t seen = first->GetTotalTxCount();
  ASSERT_TRUE(WaitUntil([&] { return PortResult(ports[0])->GetTotalTxCount() > seen; }));
  EXPECT_EQ(PortResult(ports[0]), first);
  for (CExternalDevicePort* port : ports) {
    EXPECT_EQ(ResultsOf<CExternalDevicePortResults>(port).size(), 1u);
    EXPECT_EQ(port->GetObjects(CExternalDevicePortResults::CLASS_ID).size(), 1u);
  }

  // The start was given the session, the stop gets the device. Both kinds of handle have to lead
  // to the same observer.
  auto* stop = Run<CExternalDevicePortStatsStopCommand>({device});
  EXPECT_TRUE(stop->IsPassed()) << stop->GetErrorText();
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);
  // The observer is already STOPPED at this point, but the simulator reads the request in its own
  // time, so the test waits before it takes element 0.
  ASSERT_TRUE(WaitForRequest(kDutDeletePortStatsNotification));
  EXPECT_EQ(sim.received(kDutDeletePortStatsNotification)[0].message.get_member_uint32(1, "asyncNotifierId"),
            observer->GetObjectHandle());
  EXPECT_TRUE(
      status.GetCommandStatus(session->GetObjectHandle(), CExternalDevicePortStatsStartCommand::CLASS_ID));
  EXPECT_FALSE(
      status.GetCommandStatus(session->GetObjectHandle(), CExternalDevicePortStatsStopCommand::CLASS_ID));
  // The simulator drops the subscription only after it has read the delete request, hence another
  // wait instead of a direct comparison.
  EXPECT_TRUE(WaitUntil([&] { return sim.subscriptionCount() == 0; }));
}

TEST_F(PortStatsObject, RegisterTwiceAndUnregisterWhenStoppedSendNothing) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  CEDCPortStatsObject* observer = ObserverOf(session);
  ASSERT_NE(observer, nullptr);

  // The delete request is built by hand and given to Unregister directly, without the stop
  // command. This first call meets an observer that was never started: it reports success, leaves
  // the error text empty and sends nothing.
  lynrpc::Message stopRequest;
  BuildDeletePortStatsNotificationMessage(stopRequest, observer->GetObjectHandle());
  std::string error;
  EXPECT_TRUE(observer->Unregister(stopRequest, error));
  EXPECT_EQ(error, "");

  // Both starts must pass, yet only the first sends a request, because the second finds the
  // observer already running.
  Start(session);
  Start(session);
  EXPECT_EQ(sim.received(kDutRequestPortStatsNotification).size(), 1u);
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::RUNNING);

  // The first call sends the delete and sets the status to STOPPED; the second finds nothing to
  // end and still returns true. The same message object serves for all the calls.
  EXPECT_TRUE(observer->Unregister(stopRequest, error));
  EXPECT_TRUE(observer->Unregister(stopRequest, error));
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);
  // A later request on the same connection shows that the simulator has read past any second delete.
  Start(session);
  ASSERT_TRUE(WaitForRequest(kDutRequestPortStatsNotification, 2));
  EXPECT_EQ(sim.received(kDutDeletePortStatsNotification).size(), 1u);
}

TEST_F(PortStatsObject, NotificationsOfEveryFormAreHandledAsTheirKindRequires) {
  // No notification of the simulator's own interferes with those handed in below.
  sim.loadScenarioText(
      "rules:\n  - request: Dut_1.RequestPortStatsNotification\n    notify: {intervalMs: 3600000}\n");
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1", "p2", "p3"});
  ASSERT_NE(session, nullptr);
  CExternalDevice* device = DeviceOf(session);
  CEDCPortStatsObject* observer = Start(session);
  ASSERT_NE(observer, nullptr);
  const uint32_t id = observer->GetObjectHandle();
  std::vector<CExternalDevicePort*> ports = device->GetPorts();
  ASSERT_EQ(ports.size(), 3u);
  const uint32_t p1 = ports[0]->GetObjectHandle(), p3 = ports[2]->GetObjectHandle();
  CLogRecorder log;

  // A port deleted meanwhile and a handle of no port are named once each; the others are updated.
  device->SetPortsInfo({"p1", "p2"}, {"UP", "UP"});
  ASSERT_EQ(::kel::framework::CHandleRegistry::FindObject(p3), nullptr);
  lynrpc::Message data = PortStatsNotify(id, {p1, 999999, p3});
  observer->OnNotifyMsg(0, &data, nullptr);
  ASSERT_NE(PortResult(ports[0]), nullptr);
  EXPECT_EQ(PortResult(ports[0])->GetTotalTxCount(), 100);
  EXPECT_EQ(PortResult(ports[0])->GetTotalRxCount(), 101);
  EXPECT_EQ(PortResult(ports[0])->GetTotalTxRate(), 102);
  EXPECT_EQ(PortResult(ports[0])->GetTotalRxRate(), 103);
  EXPECT_NE(PortResult(ports[0])->GetTimestamp(), "1999-01-01 00:00:00");
  EXPECT_EQ(log.Count("unrecognized port stats handle999999", kContent), 1u);
  EXPECT_EQ(log.Count("unrecognized port stats handle" + std::to_string(p3), kContent), 1u);
  EXPECT_EQ(PortResult(ports[1]), nullptr);
  EXPECT_TRUE(log.Contains(observer->GetName() + "::OnNotifyMsg: End.", kContent));

  // The time stamp follows the clock from one notification to the next.
  const std::string firstStamp = PortResult(ports[0])->GetTimestamp();
  const std::time_t firstSecond = std::time(nullptr);
  ASSERT_TRUE(WaitUntil([&] { return std::time(nullptr) > firstSecond; }));
  observer->OnNotifyMsg(0, &data, nullptr);
  EXPECT_GT(PortResult(ports[0])->GetTimestamp(), firstStamp);

  struct Case {
    const char* what;
    lynrpc::Message message;
    std::string line;
    std::string logger;
    LogLevel level;
  };
  lynrpc::Message errorReport = PortStatsNotify(id, {p1});
  errorReport.set_msg_type(2);
  lynrpc::Message otherType = PortStatsNotify(id, {p1});
  otherType.set_msg_type(7);
  lynrpc::Message malformed;
  malformed.set_request_name(kDutPortStatsNotify);
  malformed.add_member(1, "asyncNotifierId", id);
  const std::string file = observer->GetTestCaseFile();
  Case cases[] = {
      {"unknown error", PortStatsNotify(id, {p1}, "UNKNOWN_ERROR", "collector down"),
       file + " got error:collector down", kUser, LogLevel::Warn},
      {"error report", errorReport,
       "ExternalDeivce " + device->ToMessengerString() + " received unknow message type: 2 ", kContent,
       LogLevel::Error},
      {"other type", otherType, "unknow message type from LYN-RPC: 7", kContent, LogLevel::Error},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    observer->OnNotifyMsg(0, &c.message, nullptr);
    auto record = log.Find(c.line);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->logger, c.logger);
    EXPECT_EQ(record->level, c.level);
    // The results are untouched.
    EXPECT_EQ(PortResult(ports[0])->GetTotalTxCount(), 100);
  }

  log.Clear();
  observer->OnNotifyMsg(0, &malformed, nullptr);
  EXPECT_TRUE(
      log.FindContaining(observer->GetName() + "::OnNotifyMsg: malformed Dut_1.PortStatsNotify ignored: ")
          .has_value());
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::RUNNING);
}

TEST_F(PortStatsObject, SessionNotOpenEndsTheSubscriptionOnce) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  // A second device keeps its statistics: only the session that is not open is stopped.
  CExternalDeviceSession* other = AddOpenSession("TypeA", {"q1"});
  ASSERT_NE(other, nullptr);
  CLogRecorder log;
  CEDCPortStatsObject* observer = Start(session);
  CEDCPortStatsObject* otherObserver = Start(other);
  ASSERT_NE(observer, nullptr);
  ASSERT_NE(otherObserver, nullptr);

  // The Device Vantor believes the session closed while the host still shows it open.
  sim.clearReceived();
  {
    // The port list is empty because the error code alone has to trigger the stop; no port data is
    // needed for it.
    lynrpc::Message fake = PortStatsNotify(observer->GetObjectHandle(), {}, "SESSION_NOT_OPEN", "closed");
    observer->OnNotifyMsg(0, &fake, nullptr);
  }
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_EQ(otherObserver->GetStatus(), CEDCObjectObserver::RUNNING);
  // The user is pointed to the test case file because a close or exit command in it would end the
  // session behind the host's back.
  const std::string warning =
      "Check " + observer->GetTestCaseFile() +
      " file, make sure to remove the session close/exit command in your test case file";
  EXPECT_EQ(log.Count(warning, kUser), 1u);
  ASSERT_TRUE(WaitForRequest(kDutDeletePortStatsNotification));
  const auto deletes = sim.received(kDutDeletePortStatsNotification);
  // Exactly one delete, carrying the first observer's handle, shows that the second device's
  // subscription was left alone on the wire too and not just in its status.
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].message.get_member_uint32(1, "asyncNotifierId"), observer->GetObjectHandle());
}

TEST_F(PortStatsObject, ClosingTheSessionStopsTheStatistics) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  CEDCPortStatsObject* observer = Start(session);
  ASSERT_NE(observer, nullptr);
  CLogRecorder log;

  // No stop command is involved here: the disconnect changes the session's state, and the observer
  // ends its own subscription in response.
  auto* disconnect = MakeCommand<CExternalDeviceSessionDisconnectCommand>();
  disconnect->GetHandleList().Set(std::vector<uint32_t>{session->GetObjectHandle()});
  disconnect->Execute();
  EXPECT_TRUE(disconnect->IsPassed()) << disconnect->GetErrorText();
  EXPECT_FALSE(session->GetIsStarted());
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);
  ASSERT_TRUE(WaitForRequest(kDutDeletePortStatsNotification));
  EXPECT_EQ(sim.received(kDutDeletePortStatsNotification).size(), 1u);
  // A single line means that the observer handled the state change once, which fits the one delete
  // request counted above.
  EXPECT_EQ(log.Count(observer->GetName() + "::OnSessionStateModified: End.", kContent), 1u);

  // Opening it again does not start anything by itself.
  EXPECT_TRUE(session->Connect());
  // The observer stays STOPPED and the request count stays at 1, so statistics after a reconnect
  // need a new start command.
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_EQ(sim.received(kDutRequestPortStatsNotification).size(), 1u);
}

TEST_F(PortStatsObject, VmwareStatisticsFillVirtualMachineCpuAndNicResults) {
  // TypeB maps no START_PORTSTATS test case, which VMware does not need.
  CExternalDeviceSession* session = AddOpenSession("TypeB", {"vm1", "vm2"}, CExternalDeviceSession::VMWARE);
  ASSERT_NE(session, nullptr);
  CEDCPortStatsObject* observer = Start(session);
  ASSERT_NE(observer, nullptr);
  const auto requests = sim.received(kDutRequestPortStatsNotification);
  ASSERT_EQ(requests.size(), 1u);
  // Without a mapped test case the file name is sent empty. For the same device type with a
  // session that is not VMware the start fails instead, as a later test shows.
  EXPECT_EQ(requests[0].message.get_member_string(1, "TestCaseFile"), "");

  const std::vector<CExternalDevicePort*> ports = DeviceOf(session)->GetPorts();
  ASSERT_EQ(ports.size(), 2u);
  // The simulator gives the first port two CPUs and the second one, and one NIC each.
  ASSERT_TRUE(WaitUntil([&] {
    return ResultsOf<CExternalDeviceVmwareCpuResults>(ports[0]).size() == 2 &&
           ResultsOf<CExternalDeviceVmwareNicResults>(ports[1]).size() == 1;
  }));
  auto cpus = ResultsOf<CExternalDeviceVmwareCpuResults>(ports[0]);
  // The name is made of the port's name and the id of the CPU, and the simulator's ids start at 0.
  EXPECT_EQ(cpus[0]->GetName(), "vm1 (VMware CPU: 0)");
  EXPECT_EQ(cpus[1]->GetName(), "vm1 (VMware CPU: 1)");
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareCpuResults>(ports[1]).size(), 1u);
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareNicResults>(ports[0]).size(), 1u);
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareNicResults>(ports[1])[0]->GetName(), "vm2 (VMware NIC: 0)");
  auto vm = ResultsOf<CExternalDeviceVmwareResults>(ports[0]);
  ASSERT_EQ(vm.size(), 1u);
  EXPECT_EQ(vm[0]->GetCpuCount(), 2u);
  EXPECT_EQ(vm[0]->GetNicCount(), 1u);
  EXPECT_DOUBLE_EQ(vm[0]->GetMemoryPercentUsage(), 42.0);

  // Later notifications update the same objects.
  const uint64_t used = cpus[0]->GetTotalUsedCpuTime();
  // The pointer from before is read again on purpose: it may be used across notifications only
  // because results are updated in place and not replaced.
  ASSERT_TRUE(WaitUntil([&] { return cpus[0]->GetTotalUsedCpuTime() > used; }));
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareCpuResults>(ports[0]).size(), 2u);
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareResults>(ports[0]).size(), 1u);
  auto* stop = Run<CExternalDevicePortStatsStopCommand>({session});
  EXPECT_TRUE(stop->IsPassed()) << stop->GetErrorText();
}

TEST_F(PortStatsObject, VmwareEntriesAreConsumedPortByPort) {
  sim.loadScenarioText(
      "rules:\n  - request: Dut_1.RequestPortStatsNotification\n    notify: {intervalMs: 3600000}\n");
  CExternalDeviceSession* session = AddOpenSession("TypeB", {"vm1", "vm2"}, CExternalDeviceSession::VMWARE);
  ASSERT_NE(session, nullptr);
  CEDCPortStatsObject* observer = Start(session);
  ASSERT_NE(observer, nullptr);
  const uint32_t id = observer->GetObjectHandle();
  const std::vector<CExternalDevicePort*> ports = DeviceOf(session)->GetPorts();
  ASSERT_EQ(ports.size(), 2u);
  const uint32_t vm1 = ports[0]->GetObjectHandle(), vm2 = ports[1]->GetObjectHandle();
  CLogRecorder log;

  // Counts (2, 1): CPU entries 0-1 are the first port's, entry 2 the second's.
  lynrpc::Message counted = VmwareNotify(id, {vm1, vm2}, {2, 1}, {3, 4, 5}, {1, 1}, {7, 8});
  // Goes straight to the VMware handler, past OnNotifyMsg, and can be checked as soon as it
  // returns.
  observer->HandleVmwareMsg(&counted);
  auto cpus1 = ResultsOf<CExternalDeviceVmwareCpuResults>(ports[0]);
  auto cpus2 = ResultsOf<CExternalDeviceVmwareCpuResults>(ports[1]);
  ASSERT_EQ(cpus1.size(), 2u);
  ASSERT_EQ(cpus2.size(), 1u);
  EXPECT_EQ(cpus1[0]->GetCpuId(), 3u);
  EXPECT_EQ(cpus1[1]->GetCpuId(), 4u);
  EXPECT_EQ(cpus2[0]->GetCpuId(), 5u);
  // CPU 5 was built with 100 times its id as used time. The value 500 shows that the whole entry
  // went to the second port, not just its id.
  EXPECT_EQ(cpus2[0]->GetTotalUsedCpuTime(), 500u);
  EXPECT_EQ(cpus2[0]->GetName(), "vm2 (VMware CPU: 5)");
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareNicResults>(ports[1])[0]->GetNicId(), 8u);
  auto vm = ResultsOf<CExternalDeviceVmwareResults>(ports[1]);
  ASSERT_EQ(vm.size(), 1u);
  // The counts come from the count lists, not from the entry's own members.
  EXPECT_EQ(vm[0]->GetCpuCount(), 1u);
  EXPECT_EQ(vm[0]->GetNicCount(), 1u);
  // Here the time is the one from the message, unlike in the plain port results.
  EXPECT_EQ(vm[0]->GetTimestamp(), "2010-07-12 14:03:09");
  // 1000 plus the port's position 1, so the second VmwareResultList entry went to the second port.
  EXPECT_EQ(vm[0]->GetAggregateNetworkPerformance(), 1001u);
  EXPECT_DOUBLE_EQ(vm[0]->GetAvgCpuPercentageUsage(), 33.5);
  EXPECT_EQ(vm[0]->GetMemoryActivelyUsed(), 4096u);
  EXPECT_TRUE(log.Contains(observer->GetName() + "::HandleVmwareMsg: cpuResultList.size=3", kContent));
  EXPECT_TRUE(log.Contains(observer->GetName() + "::HandleVmwareMsg: nicResultList.size=2", kContent));

  // A CPU seen again updates its result, the one with the same id.
  lynrpc::Message again = VmwareNotify(id, {vm1, vm2}, {1, 1}, {4, 5}, {0, 0}, {});
  observer->HandleVmwareMsg(&again);
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareCpuResults>(ports[0]).size(), 2u);
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareCpuResults>(ports[1]).size(), 1u);

  // The first handle is no port: its entries are skipped and the second port still gets its own.
  log.Clear();
  // The unknown handle still uses up its two CPU entries, 60 and 61, and NIC 70. Otherwise the
  // second port would be given 60 and 70 in place of its own 62 and 71.
  lynrpc::Message skipped = VmwareNotify(id, {999999, vm2}, {2, 1}, {60, 61, 62}, {1, 1}, {70, 71});
  observer->HandleVmwareMsg(&skipped);
  EXPECT_EQ(log.Count("unrecognized port stats handle999999", kContent), 1u);
  auto cpus2After = ResultsOf<CExternalDeviceVmwareCpuResults>(ports[1]);
  // CPU 5 from the earlier messages is kept and 62 is added behind it, which is why the new one is
  // at index 1.
  ASSERT_EQ(cpus2After.size(), 2u);
  EXPECT_EQ(cpus2After[1]->GetCpuId(), 62u);
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareNicResults>(ports[1]).back()->GetNicId(), 71u);

  // Counts that ask for more entries than there are, or are missing, never read past the lists.
  struct Case {
    const char* what;
    std::vector<uint16_t> cpuCounts;
    std::vector<uint64_t> cpuIds;
  };
  // In the first case the first port takes 90 and the second asks for five with only 91 left, so
  // it gets none, not even that one. In the second case the first port takes 92 and the second has
  // no count, which is treated as zero.
  const Case cases[] = {
      {"count beyond the entries", {1, 5}, {90, 91}},
      {"count missing", {1}, {92, 93}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared with a size taken just before the call, because the second port already has results
    // from the messages above.
    const std::size_t before = ResultsOf<CExternalDeviceVmwareCpuResults>(ports[1]).size();
    lynrpc::Message bad = VmwareNotify(id, {vm1, vm2}, c.cpuCounts, c.cpuIds, {0, 0}, {});
    observer->HandleVmwareMsg(&bad);
    // The first port took its one entry; the second got none.
    EXPECT_EQ(ResultsOf<CExternalDeviceVmwareCpuResults>(ports[1]).size(), before);
    // The count is stored as announced even when its entries could not be assigned: 5 in the first
    // case, 0 where the list has no count.
    EXPECT_EQ(ResultsOf<CExternalDeviceVmwareResults>(ports[1])[0]->GetCpuCount(),
              c.cpuCounts.size() > 1 ? c.cpuCounts[1] : 0);
  }
  // The newest CPU of the first port is 92 from the last case, so the leftover 93 did not go to it
  // either.
  EXPECT_EQ(ResultsOf<CExternalDeviceVmwareCpuResults>(ports[0]).back()->GetCpuId(), 92u);
}

TEST_F(PortStatsObject, StartWithoutMappingFailsAfterSwitchingTheCommands) {
  // The same type as in the VMware test, but with the fixture's default kind of session, which
  // does need a mapped test case.
  CExternalDeviceSession* session = AddOpenSession("TypeB", {"p1"});
  ASSERT_NE(session, nullptr);
  auto* start = Run<CExternalDevicePortStatsStartCommand>({session});
  EXPECT_TRUE(start->IsFailed());
  EXPECT_EQ(
      start->GetErrorText(),
      "There's no corresponding test case file for START_PORTSTATS command on external device type TypeB");
  CCommandStatusManager& status = CCommandStatusManager::Instance();
  // The commands are switched before the mapping is looked up, and the failure does not switch
  // them back. Stop is therefore available although the observer never ran and no request was
  // sent.
  EXPECT_FALSE(
      status.GetCommandStatus(session->GetObjectHandle(), CExternalDevicePortStatsStartCommand::CLASS_ID));
  EXPECT_TRUE(
      status.GetCommandStatus(session->GetObjectHandle(), CExternalDevicePortStatsStopCommand::CLASS_ID));
  EXPECT_EQ(ObserverOf(session)->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_TRUE(sim.received(kDutRequestPortStatsNotification).empty());
}

TEST_F(PortStatsObject, RefusedRegistrationShowsRunningAndRefusesTheDeletionOnce) {
  sim.loadScenarioText("rules:\n  - request: Dut_1.RequestPortStatsNotification\n    Return: false\n");
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  CExternalDevice* device = DeviceOf(session);
  // Uses Run instead of the Start helper, which would record a failure for a start that is meant
  // to fail.
  auto* start = Run<CExternalDevicePortStatsStartCommand>({session});
  EXPECT_TRUE(start->IsFailed());
  EXPECT_EQ(start->GetErrorText(),
            " failed to register port stats request to external device:" + device->GetName() +
                "error: Failed to send Dut_1.PortStatsNotify message");
  CEDCPortStatsObject* observer = ObserverOf(session);
  // The status is RUNNING in spite of the refusal, so the observer still has something to end, and
  // this decides how the deletion below turns out.
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::RUNNING);
  EXPECT_EQ(observer->GetAsString(CEDCObjectObserver::PROP_STATUS), "RUNNING");

  // Without the Device Vantor and without a route to drop, the stop is refused, and so is the deletion.
  StopSimulator(device);
  // Deleting the device first tries to end the subscription. That fails without the simulator and
  // the deletion is refused, but the observer is STOPPED afterwards, so the second attempt has
  // nothing left to end and succeeds.
  EXPECT_FALSE(device->MarkDelete());
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_TRUE(device->MarkDelete());
}

TEST_F(PortStatsObject, DeletingARunningObserverEndsItsSubscription) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  CEDCPortStatsObject* observer = Start(session);
  ASSERT_NE(observer, nullptr);
  // Saved before the deletion, because the observer must not be asked for its handle once it is
  // gone.
  const uint32_t id = observer->GetObjectHandle();
  EXPECT_TRUE(observer->MarkDelete());
  ASSERT_TRUE(WaitForRequest(kDutDeletePortStatsNotification));
  EXPECT_EQ(sim.received(kDutDeletePortStatsNotification)[0].message.get_member_uint32(1, "asyncNotifierId"),
            id);
  // The session no longer calls the deleted observer when it closes.
  session->SetIsStartedState(false);
  EXPECT_FALSE(session->GetIsStarted());
}

TEST_F(PortStatsObject, MissingObserverFailsTheSessionUntouched) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  // The observer is deleted before it was ever started, so there is no subscription to end first.
  ASSERT_TRUE(ObserverOf(session)->MarkDelete());
  auto* start = Run<CExternalDevicePortStatsStartCommand>({session});
  EXPECT_TRUE(start->IsFailed());
  EXPECT_EQ(start->GetErrorText(),
            "Session " + session->GetName() + " has no EDCPortStatsObject under its external device");
  // Set to true beforehand, so that only a real answer from GetCommandStatus can make it false. A
  // status nobody has set shows that the missing observer is found before the commands are
  // switched, unlike a missing mapping.
  bool known = true;
  CCommandStatusManager::Instance().GetCommandStatus(session->GetObjectHandle(),
                                                     CExternalDevicePortStatsStopCommand::CLASS_ID, &known);
  EXPECT_FALSE(known);
}

TEST_F(PortStatsObject, NewCommandsTargetTheProject) {
  auto* start = MakeCommand<CExternalDevicePortStatsStartCommand>();
  auto* stop = MakeCommand<CExternalDevicePortStatsStopCommand>();
  // A new command already holds the project's handle, so it can be executed without naming a
  // session or device.
  EXPECT_EQ(start->GetConstHandleList().GetItems(), std::vector<uint32_t>{project->GetObjectHandle()});
  EXPECT_EQ(stop->GetConstHandleList().GetItems(), std::vector<uint32_t>{project->GetObjectHandle()});

  // Replaces the default project handle with one that belongs to no object. Execute then has to
  // fail and name both the command and the handle.
  start->GetHandleList().Set(std::vector<uint32_t>{12345});
  start->Execute();
  EXPECT_TRUE(start->IsFailed());
  EXPECT_EQ(start->GetErrorText(), start->GetName() + ": Invalid command input property - handle (12345)");
}

}  // namespace
}  // namespace configurator
}  // namespace kel
