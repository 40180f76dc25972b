// Messenger connection: choosing the endpoint, identity text, refusals.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "RpcTestSupport.h"
#include "TestPeer.h"
#include "kelhost/TaskManager.h"

namespace rpctest {
namespace {

// One row of the endpoint table. The host is a function, not a string, because the table is built
// before a peer exists and its port is known only inside the test.
struct EndpointCase {
  const char* label;
  // Given the peer's port: the host passed to Connect, its port argument and the keys set for the test.
  std::function<std::string(uint16_t)> host;
  // The value 1 is a marker: the test body swaps it for the peer's real port. Other values reach
  // Connect unchanged, and the rows with 0 leave the port to the host text or to a key.
  uint16_t portArgument;
  bool setPortKey;
  bool setEndpointKey;
};

class MessengerEndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(MessengerEndpointTest, ConnectsToThePeer) {
  CTestPeer peer;
  const EndpointCase& c = GetParam();
  // Held at test scope so that a key created inside one of the ifs below is still set when Connect
  // reads it.
  std::unique_ptr<CScopedKey> portKey, endpointKey;
  if (c.setPortKey)
    portKey = std::make_unique<CScopedKey>("DeviceConfigurator.vantorPort", std::to_string(peer.Port()));
  if (c.setEndpointKey)
    endpointKey = std::make_unique<CScopedKey>("DeviceConfigurator.vantorEndpoint", peer.Endpoint());

  Messenger messenger;
  const std::string host = c.host(peer.Port());
  ASSERT_EQ(0, messenger.Connect(host, c.portArgument == 1 ? peer.Port() : c.portArgument, 10));
  EXPECT_TRUE(messenger.IsConnected());
  EXPECT_EQ(host, messenger.GetHostname());
  // The text joins the host as passed in with the endpoint really used. In the CentralEndpoint row
  // the two differ: the device's address comes first and the peer's endpoint follows in
  // parentheses.
  EXPECT_EQ(host + " (" + peer.Endpoint() + ")", messenger.ToMessengerString());

  lynrpc::Message reply;
  lynrpc::Message request = Request("Dut_1.Reset", 1);
  request.add_member(1, "HostName", host);  // the device's own address still travels
  ASSERT_EQ(0, CRpcManager::Instance().SendSyncMessage(&messenger, request, reply, 5));
  EXPECT_EQ(host, peer.Received().at(0).frame.message.get_member_string(1, "HostName"));
}

// The labels become test name suffixes, so each must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Endpoints, MessengerEndpointTest,
    ::testing::Values(
        EndpointCase{"HostPortText", [](uint16_t p) { return "127.0.0.1:" + std::to_string(p); }, 0, false,
                     false},
        EndpointCase{"PortArgument", [](uint16_t) { return std::string("127.0.0.1"); }, 1, false, false},
        EndpointCase{"ConfiguredPort", [](uint16_t) { return std::string("localhost"); }, 0, true, false},
        // A device address that must never be contacted: the central endpoint wins.
        EndpointCase{"CentralEndpoint", [](uint16_t) { return std::string("192.0.2.17"); }, 0, false, true},
        EndpointCase{"CentralEndpointOverHostPort", [](uint16_t) { return std::string("192.0.2.17:1"); }, 0,
                     false, true}),
    [](const ::testing::TestParamInfo<EndpointCase>& info) { return std::string(info.param.label); });

TEST(MessengerTest, FailedConnectsReturnNonZeroAndReleaseTheHold) {
  std::unique_ptr<CTestPeer> gone = std::make_unique<CTestPeer>();
  const std::string closedEndpoint = gone->Endpoint();
  gone.reset();  // nothing listens there now

  struct Case {
    std::string host;
    std::unique_ptr<CScopedKey> key;
  };
  std::vector<Case> cases;
  cases.push_back({closedEndpoint, nullptr});
  cases.push_back({"127.0.0.1:99999", nullptr});
  cases.push_back({":80", nullptr});
  cases.push_back(
      {"127.0.0.1", std::make_unique<CScopedKey>("DeviceConfigurator.vantorEndpoint", "no-port")});

  for (auto& c : cases) {
    Messenger messenger;
    kel::framework::CTaskHold hold;
    EXPECT_NE(0, messenger.Connect(c.host, 0, 5)) << c.host;
    EXPECT_FALSE(messenger.IsConnected());
    EXPECT_NE("", messenger.LastConnectionError()) << c.host;  // a refused Connect says why too
    EXPECT_EQ(1, kel::framework::CTaskManager::Instance().HoldDepth());
    c.key.reset();
  }
  Messenger fresh;
  EXPECT_EQ("", fresh.ToMessengerString());
  fresh.SetHostname("dut-a");
  EXPECT_EQ("dut-a", fresh.ToMessengerString());
}

std::string NotReachable(const std::string& endpoint, const std::string& reason) {
  return "the Device Vantor at " + endpoint + " is not reachable: " + reason;
}

TEST(MessengerTest, AVantorThatRefusesIsNotTriedAgainUntilItsTimeIsUpAndIsThenFound) {
  CScopedKey retryAfter("DeviceConfigurator.vantorRetryAfterSec", "2");
  uint16_t port = 0;
  {
    CTestPeer gone;
    port = gone.Port();
  }  // nothing listens there now
  const std::string endpoint = "127.0.0.1:" + std::to_string(port);
  const std::string reason = NotReachable(endpoint, "Connection refused");
  Messenger first;
  EXPECT_EQ(kel::framework::RPC_NOT_CONNECTED, first.Connect(endpoint, 0, 5));
  EXPECT_EQ(reason, first.LastConnectionError());

  // The Vantor comes up. A connect made now is not tried: it fails with the reason found, where a real
  // attempt would connect.
  CTestPeer up(port);
  Messenger second;
  EXPECT_EQ(kel::framework::RPC_NOT_CONNECTED, second.Connect(endpoint, 0, 5));
  EXPECT_EQ(reason, second.LastConnectionError());
  EXPECT_EQ(0u, up.OpenConnections());

  // Once its time is up the endpoint is tried again and found.
  bool connected = false;
  for (int i = 0; i < 200 && !connected; ++i) {
    connected = second.Connect(endpoint, 0, 5) == 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(connected) << second.LastConnectionError();
  EXPECT_EQ("", second.LastConnectionError());
  EXPECT_EQ(0, first.Connect(endpoint, 0, 5));
}

// A listener whose queue holds one connection it never accepts: the kernel answers no further connect, as
// for a Device Vantor behind a filter.
class CSilentListener {
 public:
  CSilentListener() : m_acceptor(m_io), m_queued(m_io) {
    const boost::asio::ip::tcp::endpoint any(boost::asio::ip::make_address("127.0.0.1"), 0);
    m_acceptor.open(any.protocol());
    m_acceptor.bind(any);
    m_acceptor.listen(0);
    m_queued.connect(m_acceptor.local_endpoint());
  }
  std::string Endpoint() const { return "127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()); }

 private:
  boost::asio::io_context m_io;
  boost::asio::ip::tcp::acceptor m_acceptor;
  boost::asio::ip::tcp::socket m_queued;
};

TEST(MessengerTest, AVantorThatDoesNotAnswerIsNotWaitedForAgain) {
  CSilentListener silent;
  const std::string reason = NotReachable(silent.Endpoint(), "timed out after 1 s");
  Messenger first;
  EXPECT_EQ(kel::framework::RPC_NOT_CONNECTED, first.Connect(silent.Endpoint(), 0, 1));
  EXPECT_EQ(reason, first.LastConnectionError());

  // A later connect with a longer bound fails with the reason found, not after a wait of its own.
  Messenger second;
  EXPECT_EQ(kel::framework::RPC_NOT_CONNECTED, second.Connect(silent.Endpoint(), 0, 10));
  EXPECT_EQ(reason, second.LastConnectionError());
}

TEST(MessengerTest, DisconnectAndDestructionWhileRequestsAreOutstanding) {
  CTestPeer peer;
  // The peer keeps requests unanswered, so each send below is still outstanding when its
  // connection goes away.
  peer.SetHandler(&CTestPeer::Hold);
  CReceiver receiver;
  auto messenger = std::make_unique<Messenger>();
  ASSERT_EQ(0, messenger->Connect(peer.Endpoint(), 0, 10));
  ASSERT_EQ(0, CRpcManager::Instance().SendAsyncMessage(messenger.get(), Request("Dut_1.Reset"),
                                                        receiver.Delegate(), nullptr));
  messenger->Disconnect();
  ASSERT_TRUE(receiver.WaitFor(1));
  EXPECT_EQ(kel::framework::RPC_CONNECTION_LOST, receiver.Calls()[0].status);
  EXPECT_NE(std::string::npos,
            receiver.Calls()[0].message.get_member_string(1, "ErrorInfo").find("disconnected by the host"));

  // The same object connects again after Disconnect. The second round ends the connection by
  // destroying the messenger instead.
  ASSERT_EQ(0, messenger->Connect(peer.Endpoint(), 0, 10));
  ASSERT_EQ(0, CRpcManager::Instance().SendAsyncMessage(messenger.get(), Request("Dut_1.Reset"),
                                                        receiver.Delegate(), nullptr));
  messenger.reset();
  // WaitFor takes a running total, so 2 means the call from the first round plus one for the
  // destroyed messenger.
  ASSERT_TRUE(receiver.WaitFor(2));
  EXPECT_EQ(kel::framework::RPC_CONNECTION_LOST, receiver.Calls()[1].status);
  EXPECT_EQ(0u, CRpcManager::Instance().PendingCount());
}

}  // namespace
}  // namespace rpctest
