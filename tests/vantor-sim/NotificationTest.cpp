// Subscriptions: notifications at their interval with growing counters, VMware count consistency, polling
// columns from the scenario, and the end of a subscription.
#include <gtest/gtest.h>

#include <numeric>

#include "TestClient.h"
#include "support/Wait.h"
#include "vantor_sim/Simulator.h"

namespace vantor_sim {
namespace {

using namespace test;

class NotificationTest : public testing::Test {
 protected:
  void SetUp() override { sim.start("127.0.0.1", 0); }

  // Declares the session, names its ports after their ids (31 becomes "port31") and starts it. The
  // type decides the kind of port statistics: type 2 gets the VMware notification.
  void openSession(TestClient& c, uint32_t sid, uint8_t type, const std::vector<uint32_t>& ports) {
    c.request(configSession(sid, "dut" + std::to_string(sid), type));
    std::vector<std::string> names;
    for (uint32_t p : ports) names.push_back("port" + std::to_string(p));
    c.request(configPorts(sid, ports, names));
    c.request(sessionRequest("Dut_1.StartSession", sid));
  }

  // Throws because a gtest ASSERT cannot be used in a function that returns a value; gtest reports
  // the exception as a failure of the test, which ends there.
  Frame notification(TestClient& c) {
    auto n = c.nextNotification();
    if (!n) throw std::runtime_error("no notification");
    return std::move(*n);
  }

  // Each test gets a fresh fixture and so a fresh simulator, which is why subscription counts can
  // be compared with exact numbers.
  Simulator sim;
};

TEST_F(NotificationTest, PortStatsComeAtTheRequestedIntervalWithGrowingCountersUntilDeleted) {
  TestClient c(sim.port());
  openSession(c, 5, 0, {31, 32});
  // The request's own interval applies when the scenario does not override it.
  auto reply = c.request(requestPortStats(77, 20, 5, {31, 32}));
  EXPECT_TRUE(reply.message.get_member_bool(1, "Return"));
  EXPECT_EQ(sim.subscriptionCount(), 1u);

  // Starting from 0 makes the first count have to be positive and every later one strictly larger
  // than the one before.
  int64_t lastTx = 0;
  for (int k = 0; k < 3; ++k) {
    Frame n = notification(c);
    const auto& m = n.message;
    EXPECT_EQ(n.kind, FrameKind::Notification);
    // A notification answers no request, so its correlation id is 0; asyncNotifierId tells which
    // subscription it belongs to.
    EXPECT_EQ(n.correlationId, 0u);
    EXPECT_EQ(m.get_request_name(), "Dut_1.PortStatsNotify");
    EXPECT_EQ(m.get_msg_type(), 0);
    EXPECT_EQ(memberSignature(m),
              (std::vector<std::string>{"asyncNotifierId:uint32", "PortIdList:array<uint32>",
                                        "ResultList:array<struct>", "ErrNo:string", "ErrorInfo:string"}));
    EXPECT_EQ(m.get_member_uint32(1, "asyncNotifierId"), 77u);
    EXPECT_EQ(u32List(m, "PortIdList"), (std::vector<uint32_t>{31, 32}));
    EXPECT_EQ(m.get_member_string(1, "ErrNo"), "NONE");
    const auto& results = m.get_member_array(1, "ResultList");
    // Has to stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(results.get_member_count(), 2);
    const auto& first = results.get_member_struct(0);
    EXPECT_EQ(first.get_member_string("Timestamp").size(), 19u);  // %Y-%m-%d %H:%M:%S
    EXPECT_GT(first.get_member_int64("TotalTxCount"), lastTx);
    lastTx = first.get_member_int64("TotalTxCount");
    for (const char* counter : {"TotalRxCount", "TotalTxRate", "TotalRxRate"}) {
      EXPECT_GT(first.get_member_int64(counter), 0) << counter;
    }
  }

  auto del = c.request(deleteSubscription("Dut_1.DeletePortStatsNotification", 77));
  EXPECT_TRUE(del.message.get_member_bool(1, "Return"));
  EXPECT_EQ(sim.subscriptionCount(), 0u);
  // Whatever was sent before the delete was answered is already here; nothing follows. A new subscription
  // with a longer interval proves it: a live 77 would be due within 20 ms of the delete, before 78's
  // first notification at 40 ms after it, and the simulator sends in the order the times fall due.
  c.dropNotifications();
  c.request(requestPortStats(78, 40, 5, {31}));
  EXPECT_EQ(notification(c).message.get_member_uint32(1, "asyncNotifierId"), 78u);
}

TEST_F(NotificationTest, ScenarioIntervalOverridesTheRequest) {
  // Three notifications at 15 ms apart are due within about 45 ms, while at the requested 5000 ms
  // not even the first would come within its 3 s wait.
  sim.loadScenarioText("notifyIntervalMs: 15\n");
  TestClient c(sim.port());
  openSession(c, 6, 0, {41});
  c.request(requestPortStats(78, 5000, 6, {41}));  // 5 s would outlast the wait below
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(c.nextNotification(std::chrono::seconds(3)));
}

TEST_F(NotificationTest, ClosedSessionReportsSessionNotOpen) {
  TestClient c(sim.port());
  openSession(c, 8, 0, {51});
  c.request(requestPortStats(79, 20, 8, {51}));
  c.request(sessionRequest("Dut_1.StopSession", 8));
  for (;;) {
    const auto m = notification(c).message;
    if (m.get_member_string(1, "ErrNo") == "NONE") continue;  // sent before the stop
    EXPECT_EQ(m.get_member_string(1, "ErrNo"), "SESSION_NOT_OPEN");
    EXPECT_EQ(m.get_member_string(1, "ErrorInfo"), "session dut8 (handle 8) is not open");
    EXPECT_EQ(m.get_member_array(1, "ResultList").get_member_count(), 0);
    break;
  }
}

TEST_F(NotificationTest, VmwareCountsMatchTheResultLists) {
  TestClient c(sim.port());
  openSession(c, 10, 2, {61, 62, 63});
  c.request(requestPortStats(80, 20, 10, {61, 62, 63}));
  const auto m = notification(c).message;
  EXPECT_EQ(m.get_request_name(), "Dut_1.PortStatsVmwareNotify");
  EXPECT_EQ(memberSignature(m),
            (std::vector<std::string>{"asyncNotifierId:uint32", "PortIdList:array<uint32>",
                                      "VmwareResultList:array<struct>", "CpuCountList:array<uint16>",
                                      "CpuResultList:array<struct>", "NicCountList:array<uint16>",
                                      "NicResultList:array<struct>"}));
  EXPECT_EQ(u32List(m, "PortIdList"), (std::vector<uint32_t>{61, 62, 63}));
  auto cpu = u16List(m, "CpuCountList");
  auto nic = u16List(m, "NicCountList");
  const auto& vm = m.get_member_array(1, "VmwareResultList");
  ASSERT_EQ(vm.get_member_count(), 3);
  ASSERT_EQ(cpu.size(), 3u);
  ASSERT_EQ(nic.size(), 3u);
  EXPECT_EQ(std::accumulate(cpu.begin(), cpu.end(), 0),
            m.get_member_array(1, "CpuResultList").get_member_count());
  EXPECT_EQ(std::accumulate(nic.begin(), nic.end(), 0),
            m.get_member_array(1, "NicResultList").get_member_count());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(vm.get_member_struct(i).get_member_uint16("CpuCount"), cpu[i]);
    EXPECT_EQ(vm.get_member_struct(i).get_member_uint16("NicCount"), nic[i]);
  }
  EXPECT_NE(cpu[0], cpu[1]);  // ports differ, so a reader that ignores the counts shows up
  // Per-port CPU ids restart at 0: the second port's entries follow the first port's.
  const auto& cpus = m.get_member_array(1, "CpuResultList");
  EXPECT_EQ(cpus.get_member_struct(cpu[0]).get_member_uint64("CpuId"), 0u);

  // A closed VMware session is reported as an error notification (type 2).
  c.request(sessionRequest("Dut_1.StopSession", 10));
  c.dropNotifications();
  for (;;) {
    Frame n = notification(c);
    if (n.message.get_msg_type() == 0) continue;  // sent before the stop
    EXPECT_EQ(n.message.get_msg_type(), 2);
    EXPECT_EQ(n.message.get_member_string(1, "ErrNo"), "SESSION_NOT_OPEN");
    EXPECT_EQ(n.message.get_member_string(1, "ErrorInfo"), "session dut10 (handle 10) is not open");
    break;
  }
}

TEST_F(NotificationTest, PollingCarriesScenarioColumnsAndErrorReports) {
  // The rules differ in their testCase pattern, so one scenario serves both halves of the test.
  // Both set 15 ms in place of the 60000 ms that the requests ask for.
  sim.loadScenarioText(R"(
rules:
  - request: Dut_1.RequestPollingNotification
    testCase: "*/cpu.vxtc"
    notify: {intervalMs: 15, ColumnCount: 3, Result: ["1.5", "2", up]}
  - request: Dut_1.RequestPollingNotification
    testCase: "*/broken.vxtc"
    notify: {intervalMs: 15, msgType: 2, ErrorInfo: timeout}
)");
  TestClient c(sim.port());
  openSession(c, 12, 0, {});
  c.request(requestPolling(90, 60000, 12, "/t/cpu.vxtc"));
  auto m = notification(c).message;
  EXPECT_EQ(m.get_request_name(), "Dut_1.PollingNotify");
  EXPECT_EQ(memberSignature(m),
            (std::vector<std::string>{"asyncNotifierId:uint32", "ErrorInfo:string", "ColumnCount:uint16",
                                      "Result:array<string>", "ErrNo:string"}));
  EXPECT_EQ(m.get_member_uint32(1, "asyncNotifierId"), 90u);
  EXPECT_EQ(m.get_member_uint16(1, "ColumnCount"), 3);
  // The unquoted up in the scenario arrives as text like the quoted numbers.
  EXPECT_EQ(textList(m, "Result"), (std::vector<std::string>{"1.5", "2", "up"}));
  EXPECT_EQ(m.get_member_string(1, "ErrNo"), "NONE");
  c.request(deleteSubscription("Dut_1.DeletePollingNotification", 90));

  c.request(requestPolling(91, 60000, 12, "/t/broken.vxtc"));
  // Clears what subscription 90 may have sent before its delete. A first notification of 91 may go
  // with it, but the next follows 15 ms later.
  c.dropNotifications();
  Frame e = notification(c);
  EXPECT_EQ(e.message.get_msg_type(), 2);
  EXPECT_EQ(e.message.get_member_uint32(1, "asyncNotifierId"), 91u);
  EXPECT_EQ(e.message.get_member_string(1, "ErrorInfo"), "timeout");
}

// Uses one subscription of each kind, port statistics and polling, so that both are seen to end
// with their connection.
TEST_F(NotificationTest, ClosingTheConnectionEndsItsSubscriptions) {
  {
    TestClient c(sim.port());
    openSession(c, 14, 0, {71});
    c.request(requestPortStats(92, 20, 14, {71}));
    c.request(requestPolling(93, 20, 14, "/t/p.vxtc"));
    // Without this check a count of 0 further down would prove nothing.
    EXPECT_EQ(sim.subscriptionCount(), 2u);
  }
  // The client went out of scope with the block, and the simulator may notice the closed
  // connection a little later, hence the polling instead of a direct comparison.
  EXPECT_TRUE(edc_test_support::WaitUntil(
      [&] { return sim.subscriptionCount() == 0 && sim.connectionCount() == 0; }));
}

}  // namespace
}  // namespace vantor_sim
