// Notification routes: registration, delivery to the right delegate only, deregistration.
#include <gtest/gtest.h>

#include "RpcTestSupport.h"
#include "TestPeer.h"

namespace rpctest {
namespace {

using kel::framework::NotificationRatePolicy;

// Builds the request that opens a route. Its asyncNotifierId, together with the notification name
// and the messenger, decides which notifications the route receives.
lynrpc::Message Subscription(uint32_t notifierId) {
  lynrpc::Message m = Request("Dut_1.RequestPollingNotification");
  m.add_member(1, "asyncNotifierId", notifierId);
  m.add_member(1, "asyncNotifierIntervalMsec", uint32_t{1000});
  return m;
}

// Counterpart of Subscription, passed to the form of DeregisterForNotification that also tells the
// peer.
lynrpc::Message Unsubscription(uint32_t notifierId) {
  lynrpc::Message m = Request("Dut_1.DeletePollingNotification");
  m.add_member(1, "asyncNotifierId", notifierId);
  return m;
}

// Two messengers share one peer, so a test can send the same name and id over either connection
// and see whether routes are kept apart by messenger. The peer is declared first and therefore
// destroyed last, after both messengers.
class NotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The connect order matters: it gives m_first number 1 and m_second number 2, the numbers
    // passed to Notify.
    ASSERT_EQ(0, m_first.Connect(m_peer.Endpoint(), 0, 10));
    ASSERT_EQ(0, m_second.Connect(m_peer.Endpoint(), 0, 10));
    ASSERT_TRUE(m_peer.WaitForConnections(2));
  }

  // Returns the route id, positive on success and negative on failure, and checks that the return
  // code and the out parameter agree. It uses EXPECT because a fatal ASSERT can't be used in a
  // function that returns a value.
  int Register(Messenger& messenger, uint32_t notifierId, const std::string& name, CReceiver& receiver,
               void* context = nullptr) {
    int id = 0;
    int rc = CRpcManager::Instance().RegisterForNotification(
        &messenger, Subscription(notifierId), name, receiver.Delegate(), context, id,
        NotificationRatePolicy::GetDefaultPolicy(), true);
    EXPECT_EQ(rc, id);
    return id;
  }

  CTestPeer m_peer;
  Messenger m_first;   // the peer's connection 1
  Messenger m_second;  // connection 2
};

TEST_F(NotificationTest, ReachOnlyTheirRouteUntilDeregistered) {
  CReceiver polling, other, sentinel;
  int context = 0;
  const int id = Register(m_first, 42, "Dut_1.PollingNotify", polling, &context);
  ASSERT_GT(id, 0);
  ASSERT_GT(Register(m_first, 43, "Dut_1.PollingNotify", other), 0);
  // Shares id 42 with the first route but differs in name and messenger, so the id alone can't
  // pick the receiver.
  ASSERT_GT(Register(m_second, 42, "Dut_1.PortStatsNotify", sentinel), 0);
  // The subscription request went out with its members.
  ASSERT_EQ(3u, m_peer.Received().size());
  EXPECT_EQ("Dut_1.RequestPollingNotification", m_peer.Received()[0].frame.message.get_request_name());
  EXPECT_EQ(42u, m_peer.Received()[0].frame.message.get_member_uint32(1, "asyncNotifierId"));

  // The last argument of Notification is the Seq read back below. Seq 2, 3 and 4 each miss the
  // first route in one respect, and noId has no id to match, so polling should see just 1 and 5.
  m_peer.Notify(Notification("Dut_1.PollingNotify", 42, 1), 1);
  m_peer.Notify(Notification("Dut_1.PortStatsNotify", 42, 2), 1);  // other name
  m_peer.Notify(Notification("Dut_1.PollingNotify", 44, 3), 1);    // other id
  m_peer.Notify(Notification("Dut_1.PollingNotify", 42, 4), 2);    // other messenger
  lynrpc::Message noId;
  noId.set_request_name("Dut_1.PollingNotify");
  m_peer.Notify(noId, 1);
  m_peer.Notify(Notification("Dut_1.PollingNotify", 42, 5), 1);
  m_peer.Notify(Notification("Dut_1.PortStatsNotify", 42, 6), 2);
  ASSERT_TRUE(polling.WaitFor(2));
  // Seq 4 and 6 travel on connection 2 in that order, so once 6 is in, 4 has been dealt with. Seq
  // 5 does the same for the strays on connection 1.
  ASSERT_TRUE(sentinel.WaitFor(1));

  auto calls = polling.Calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(1u, calls[0].message.get_member_uint32(1, "Seq"));
  EXPECT_EQ(5u, calls[1].message.get_member_uint32(1, "Seq"));
  EXPECT_EQ(&context, calls[0].context);
  EXPECT_EQ(0, calls[0].status);
  EXPECT_TRUE(calls[0].heldTaskHold);
  EXPECT_EQ(0u, other.Count());
  ASSERT_EQ(1u, sentinel.Count());
  EXPECT_EQ(6u, sentinel.Calls()[0].message.get_member_uint32(1, "Seq"));

  // This form drops the route and sends the request as well. It is the fourth the peer receives,
  // after three subscriptions, hence index 3 below.
  EXPECT_EQ(0, CRpcManager::Instance().DeregisterForNotification(&m_first, Unsubscription(42), id));
  ASSERT_TRUE(m_peer.WaitForRequests(4));
  EXPECT_EQ("Dut_1.DeletePollingNotification", m_peer.Received()[3].frame.message.get_request_name());
  m_peer.Notify(Notification("Dut_1.PollingNotify", 42, 7), 1);
  m_peer.Notify(Notification("Dut_1.PortStatsNotify", 42, 8), 2);
  ASSERT_TRUE(sentinel.WaitFor(2));
  EXPECT_EQ(2u, polling.Count());
}

TEST_F(NotificationTest, LocalDeregistrationAndFailures) {
  CReceiver receiver;
  const int id = Register(m_first, 7, "Dut_1.PollingNotify", receiver);
  ASSERT_GT(id, 0);
  // A refused attempt must leave the route in place, or the next line would fail. Once the route
  // is gone, a repeat is refused too.
  EXPECT_NE(0, CRpcManager::Instance().DeregisterForNotification(&m_second, id));  // not that messenger's
  EXPECT_EQ(0, CRpcManager::Instance().DeregisterForNotification(&m_first, id));
  EXPECT_NE(0, CRpcManager::Instance().DeregisterForNotification(&m_first, id));
  EXPECT_EQ(1u, m_peer.Received().size());  // the local form sends nothing

  // Refused by the Device Vantor, missing asyncNotifierId, not connected: a negative id, no route.
  m_peer.SetHandler([](const lynrpc::wire::Frame& request, lynrpc::Message& reply) {
    reply.set_request_name(request.message.get_request_name());
    reply.add_member(1, "Return", false);
    reply.add_member(1, "ErrorInfo", "no such session");
    return true;
  });
  EXPECT_LT(Register(m_first, 8, "Dut_1.PollingNotify", receiver), 0);
  // This request carries no asyncNotifierId, so there is nothing to route by and registration
  // fails.
  int badId = 0;
  EXPECT_LT(CRpcManager::Instance().RegisterForNotification(
                &m_first, Request("Dut_1.RequestPollingNotification"), "Dut_1.PollingNotify",
                receiver.Delegate(), nullptr, badId),
            0);
  Messenger unconnected;
  EXPECT_LT(Register(unconnected, 9, "Dut_1.PollingNotify", receiver), 0);

  m_peer.Notify(Notification("Dut_1.PollingNotify", 7, 1), 1);
  m_peer.Notify(Notification("Dut_1.PollingNotify", 8, 2), 1);
  CReceiver sentinel;
  // Back to echoing, since the refusing handler would turn down the sentinel's registration as
  // well.
  m_peer.SetHandler(&CTestPeer::Echo);
  ASSERT_GT(Register(m_first, 10, "Dut_1.PollingNotify", sentinel), 0);
  // Sent last on the same connection: when it arrives, the notifications for ids 7 and 8 have
  // already been handled, so a zero count for receiver means they found no route.
  m_peer.Notify(Notification("Dut_1.PollingNotify", 10, 3), 1);
  ASSERT_TRUE(sentinel.WaitFor(1));
  EXPECT_EQ(0u, receiver.Count());
}

TEST_F(NotificationTest, RatePolicyDropsFloodsAndDefaultDeliversAll) {
  CReceiver limited, all;
  int id = 0;
  ASSERT_GT(CRpcManager::Instance().RegisterForNotification(&m_first, Subscription(1), "Dut_1.PollingNotify",
                                                            limited.Delegate(), nullptr, id,
                                                            NotificationRatePolicy(60 * 60 * 1000), true),
            0);
  ASSERT_GT(Register(m_first, 2, "Dut_1.PollingNotify", all), 0);
  // The counter belongs to the shared manager and may already be above zero, so the test compares
  // against its value here. Five sent and one delivered gives 4 dropped.
  const uint64_t droppedBefore = CRpcManager::Instance().DroppedNotificationCount();
  for (uint32_t i = 0; i < 5; ++i) {
    m_peer.Notify(Notification("Dut_1.PollingNotify", 1, i), 1);
    m_peer.Notify(Notification("Dut_1.PollingNotify", 2, i), 1);
  }
  // Each pass notifies id 1 before id 2 on one connection. When the fifth notification for id 2 is
  // in, the five for id 1 have been decided, and the survivor is the first, Seq 0.
  ASSERT_TRUE(all.WaitFor(5));
  EXPECT_EQ(1u, limited.Count());
  EXPECT_EQ(0u, limited.Calls()[0].message.get_member_uint32(1, "Seq"));
  EXPECT_EQ(droppedBefore + 4, CRpcManager::Instance().DroppedNotificationCount());
}

}  // namespace
}  // namespace rpctest
