// Messengers of the central Device Vantor endpoint share one connection: each still gets its own replies,
// notifications and connection-lost answers, in its own words, and a lost connection is made again.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RpcTestSupport.h"
#include "TestPeer.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"

namespace rpctest {
namespace {

using kel::framework::CLogRecorder;
using kel::framework::LogLevel;
using kel::framework::NotificationRatePolicy;

// Points the central endpoint setting at a peer of the test's own. The peer is declared before the
// key because the key's value is the peer's endpoint and members are built in order of
// declaration; on the way out the key goes first.
class SharedConnectionTest : public ::testing::Test {
 protected:
  SharedConnectionTest() : m_central("DeviceConfigurator.vantorEndpoint", m_peer.Endpoint()) {}

  // A messenger of a device at `host`, connected through the central endpoint.
  std::unique_ptr<Messenger> Device(const std::string& host) {
    auto messenger = std::make_unique<Messenger>();
    EXPECT_EQ(0, messenger->Connect(host, 0, 10)) << messenger->LastConnectionError();
    return messenger;
  }

  // The way log lines and error texts name a messenger: the device's host, then the shared
  // endpoint in brackets.
  std::string Owner(const std::string& host) const { return host + " (" + m_peer.Endpoint() + ")"; }

  // Two devices, dut-a and dut-b, each with one `request` that the peer holds.
  struct TwoHeld {
    // Tests unpack this by position with a structured binding, so the order of the members counts.
    std::unique_ptr<Messenger> first, second;
    CReceiver ofFirst, ofSecond;
  };
  // An ASSERT in here leaves only this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void SendHeld(TwoHeld& two, const std::string& request) {
    m_peer.SetHandler(&CTestPeer::Hold);
    two.first = Device("dut-a");
    two.second = Device("dut-b");
    ASSERT_EQ(0, CRpcManager::Instance().SendAsyncMessage(two.first.get(), Request(request, 1),
                                                          two.ofFirst.Delegate(), nullptr));
    ASSERT_EQ(0, CRpcManager::Instance().SendAsyncMessage(two.second.get(), Request(request, 2),
                                                          two.ofSecond.Delegate(), nullptr));
    // From here on both requests are with the peer and unanswered. Tests count on the order of
    // sending: the first device's request is entry 0 of Received(), the second's entry 1.
    ASSERT_TRUE(m_peer.WaitForRequests(2));
  }

  CTestPeer m_peer;
  CScopedKey m_central;
};

TEST_F(SharedConnectionTest, EveryMessengerGetsItsOwnRepliesOverOneConnection) {
  constexpr int kDevices = 50;
  CLogRecorder log;
  std::vector<std::unique_ptr<Messenger>> devices;
  for (int i = 0; i < kDevices; ++i) devices.push_back(Device("192.0.2." + std::to_string(i + 1)));
  EXPECT_EQ(1u, m_peer.OpenConnections());
  for (int i = 0; i < kDevices; ++i) {
    EXPECT_TRUE(devices[i]->IsConnected());
    EXPECT_EQ(1u, log.Count("connected to " + Owner(devices[i]->GetHostname()), "host.rpc"));
  }

  CReceiver receiver;
  // Only the addresses matter: request i goes out with &contexts[i], and the echoed Seq tells
  // which one must come back, so a call with Seq 7 has to bring &contexts[7]. The vector has its
  // full size from the start, which keeps the addresses valid.
  std::vector<int> contexts(kDevices);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kDevices; ++i) {
      ASSERT_EQ(0, CRpcManager::Instance().SendAsyncMessage(devices[i].get(), Request("Dut_1.Reset", i),
                                                            receiver.Delegate(), &contexts[i]));
    }
  }
  ASSERT_TRUE(receiver.WaitFor(2 * kDevices));
  for (const auto& call : receiver.Calls()) {
    ASSERT_EQ(kel::framework::RPC_OK, call.status);
    EXPECT_EQ(&contexts[call.message.get_member_uint32(1, "Seq")], call.context);
  }
  // The set drops duplicates: 2 * 50 requests must leave 100 ids, and one id used twice would
  // leave 99.
  std::set<uint32_t> ids;
  for (const auto& r : m_peer.Received()) {
    EXPECT_EQ(1, r.connection);
    ids.insert(r.frame.correlationId);
  }
  EXPECT_EQ(static_cast<std::size_t>(2 * kDevices), ids.size()) << "correlation ids repeat on the connection";
  EXPECT_EQ(0u, CRpcManager::Instance().PendingCount());
}

TEST_F(SharedConnectionTest, MessengersConnectingAtOnceMakeOneConnection) {
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<Messenger>> devices(kThreads);
  // Starts at -1, so a slot no thread has written counts as a failure. Each thread writes only its
  // own slots, which needs no lock, and they are read after the joins.
  std::vector<int> results(kThreads, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      devices[i] = std::make_unique<Messenger>();
      results[i] = devices[i]->Connect("dut-" + std::to_string(i), 0, 10);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(0, results[i]) << devices[i]->LastConnectionError();
  lynrpc::Message reply;
  // A round trip by every device means the peer has accepted each connection in use before they
  // are counted.
  for (auto& device : devices)
    EXPECT_EQ(0, CRpcManager::Instance().SendSyncMessage(device.get(), Request("Dut_1.Reset"), reply, 5));
  EXPECT_EQ(1u, m_peer.OpenConnections());
  for (const auto& r : m_peer.Received()) EXPECT_EQ(1, r.connection);
}

TEST_F(SharedConnectionTest, NotificationsReachTheRouteOfTheirNotifierOnly) {
  auto first = Device("dut-a");
  auto second = Device("dut-b");
  CReceiver ofFirst, ofSecond;
  int id = 0;
  for (const auto& entry : {std::make_pair(first.get(), &ofFirst), std::make_pair(second.get(), &ofSecond)}) {
    lynrpc::Message subscribe = Request("Dut_1.RequestPollingNotification");
    // Both subscribe to the same notification name, so the notifier id, 41 or 42, is what an
    // incoming notification is told apart by.
    subscribe.add_member(1, "asyncNotifierId", entry.first == first.get() ? uint32_t{41} : uint32_t{42});
    ASSERT_GT(CRpcManager::Instance().RegisterForNotification(
                  entry.first, subscribe, "Dut_1.PollingNotify", entry.second->Delegate(), nullptr, id,
                  NotificationRatePolicy::GetDefaultPolicy(), true),
              0);
  }
  // Sent in another order than the subscriptions were made, with Seq marking each one, so a route
  // chosen by position would show.
  m_peer.Notify(Notification("Dut_1.PollingNotify", 42, 1), 1);
  m_peer.Notify(Notification("Dut_1.PollingNotify", 41, 2), 1);
  m_peer.Notify(Notification("Dut_1.PollingNotify", 43, 3), 1);  // nobody's
  ASSERT_TRUE(ofFirst.WaitFor(1));
  ASSERT_TRUE(ofSecond.WaitFor(1));

  // A messenger that goes away takes its routes along; the other's stays.
  first.reset();
  m_peer.Notify(Notification("Dut_1.PollingNotify", 41, 4), 1);
  m_peer.Notify(Notification("Dut_1.PollingNotify", 42, 5), 1);
  // Seq 5 was written after Seq 4 on the same connection, so its arrival shows that Seq 4 had its
  // turn, and the first receiver must still have one call. Seq 3, with the unknown id, would have
  // shown up between 1 and 5.
  ASSERT_TRUE(ofSecond.WaitFor(2));
  ASSERT_EQ(1u, ofFirst.Count());
  EXPECT_EQ(2u, ofFirst.Calls()[0].message.get_member_uint32(1, "Seq"));
  EXPECT_EQ(1u, ofSecond.Calls()[0].message.get_member_uint32(1, "Seq"));
  EXPECT_EQ(5u, ofSecond.Calls()[1].message.get_member_uint32(1, "Seq"));
  EXPECT_EQ(1u, m_peer.OpenConnections());
}

TEST_F(SharedConnectionTest, ALostConnectionAnswersEveryMessengerInItsOwnWordsAndIsMadeAgain) {
  TwoHeld two;
  ASSERT_NO_FATAL_FAILURE(SendHeld(two, "Dut_1.StartSession"));
  auto& [first, second, ofFirst, ofSecond] = two;
  CLogRecorder log;
  m_peer.CloseConnections();
  ASSERT_TRUE(ofFirst.WaitFor(1));
  ASSERT_TRUE(ofSecond.WaitFor(1));
  for (const auto& entry : {std::make_pair(first.get(), &ofFirst), std::make_pair(second.get(), &ofSecond)}) {
    // The reason at the end is the same for both, the owner differs. One text is expected in three
    // places: the answer's ErrorInfo, LastConnectionError and the log.
    const std::string lost = "connection to " + Owner(entry.first->GetHostname()) +
                             " was lost: the Device Vantor closed the connection";
    const Call call = entry.second->Calls().at(0);
    EXPECT_EQ(kel::framework::RPC_CONNECTION_LOST, call.status);
    EXPECT_EQ(lost, call.message.get_member_string(1, "ErrorInfo"));
    EXPECT_EQ(lost, entry.first->LastConnectionError());
    EXPECT_FALSE(entry.first->IsConnected());
    ASSERT_TRUE(log.Find(lost).has_value()) << lost;
    EXPECT_EQ(LogLevel::Warn, log.Find(lost)->level);
  }
  EXPECT_EQ(0u, CRpcManager::Instance().PendingCount());

  // The next connects share a new connection.
  m_peer.SetHandler(&CTestPeer::Echo);
  // The handler is Echo again by now; under Hold the synchronous sends below would get no reply.
  ASSERT_EQ(0, first->Connect("dut-a", 0, 10));
  ASSERT_EQ(0, second->Connect("dut-b", 0, 10));
  lynrpc::Message reply;
  EXPECT_EQ(0, CRpcManager::Instance().SendSyncMessage(first.get(), Request("Dut_1.Reset", 3), reply, 5));
  EXPECT_EQ(0, CRpcManager::Instance().SendSyncMessage(second.get(), Request("Dut_1.Reset", 4), reply, 5));
  EXPECT_EQ("", first->LastConnectionError());
  EXPECT_EQ(1u, m_peer.OpenConnections());
  const auto received = m_peer.Received();
  // The peer's record goes on across connections: entries 0 and 1 are the held requests, 2 and 3
  // the new ones, which must have come over the second connection accepted.
  ASSERT_EQ(4u, received.size());
  EXPECT_EQ(2, received[2].connection);
  EXPECT_EQ(2, received[3].connection);
}

TEST_F(SharedConnectionTest, ADisconnectAnswersThatMessengerOnlyAndTheLastOneClosesTheConnection) {
  TwoHeld two;
  ASSERT_NO_FATAL_FAILURE(SendHeld(two, "Dut_1.Reset"));
  auto& [first, second, ofFirst, ofSecond] = two;
  first->Disconnect();
  ASSERT_TRUE(ofFirst.WaitFor(1));
  EXPECT_EQ(kel::framework::RPC_CONNECTION_LOST, ofFirst.Calls()[0].status);
  EXPECT_EQ("connection to " + Owner("dut-a") + " was lost: disconnected by the host",
            ofFirst.Calls()[0].message.get_member_string(1, "ErrorInfo"));
  EXPECT_FALSE(first->IsConnected());
  EXPECT_TRUE(second->IsConnected());

  // The other messenger's request is still awaited, and answered on the same connection.
  EXPECT_EQ(0u, ofSecond.Count());
  // Entry 1 is the second device's request, as SendHeld sends it last. Its own message serves as
  // the reply.
  m_peer.ReplyTo(m_peer.Received()[1], m_peer.Received()[1].frame.message);
  ASSERT_TRUE(ofSecond.WaitFor(1));
  EXPECT_EQ(kel::framework::RPC_OK, ofSecond.Calls()[0].status);
  EXPECT_EQ(1u, m_peer.OpenConnections());

  second.reset();
  EXPECT_TRUE(m_peer.WaitForOpenConnections(0));
}

TEST_F(SharedConnectionTest, WhatWasSentBeforeTheLastDisconnectStillGoesOut) {
  // More than the socket takes at once, so most of it is still queued when the messenger goes away.
  constexpr uint32_t kFrames = 24;
  const std::string blob(1024 * 1024, 'x');
  auto device = Device("dut-a");
  for (uint32_t i = 0; i < kFrames; ++i) {
    lynrpc::Message request = Request("Dut_1.DeleteSession", i);
    request.add_member(1, "Blob", blob);
    // The empty delegate leaves no receiver to wait on; the peer's record shows what went out.
    ASSERT_EQ(0,
              CRpcManager::Instance().SendAsyncMessage(device.get(), request, ResponseDelegate(), nullptr));
  }
  device.reset();
  ASSERT_TRUE(m_peer.WaitForRequests(kFrames, std::chrono::seconds(20))) << m_peer.Received().size();
  const auto received = m_peer.Received();
  // Checks order as well as number: request i must be entry i. The wait above made sure of at
  // least 24 entries.
  for (uint32_t i = 0; i < kFrames; ++i) EXPECT_EQ(i, received[i].frame.message.get_member_uint32(1, "Seq"));
  EXPECT_TRUE(m_peer.WaitForOpenConnections(0));
}

}  // namespace
}  // namespace rpctest
