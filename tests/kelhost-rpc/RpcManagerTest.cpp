// Requests and replies through CRpcManager against a loopback peer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "RpcTestSupport.h"
#include "TestPeer.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"

namespace rpctest {
namespace {

using kel::framework::BLLLoggerFactory;
using kel::framework::CCtmReverseLock;
using kel::framework::CLogRecorder;
using kel::framework::CTaskHold;
using kel::framework::CTaskManager;
using kel::framework::LogLevel;
using namespace std::chrono_literals;

// Each test gets its own loopback peer and a messenger already connected to it, but Rpc() reaches
// the one CRpcManager that all tests in the process share. A request left outstanding would show
// up in the next test's PendingCount(), which is why many tests end by checking that it is back to
// zero.
class RpcManagerTest : public ::testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body, so no test runs against an
  // unconnected messenger.
  void SetUp() override { ASSERT_EQ(0, m_messenger.Connect(m_peer.Endpoint(), 0, 10)); }

  CRpcManager& Rpc() { return CRpcManager::Instance(); }

  // Declared before the messenger so that it is destroyed after it: the messenger goes away while
  // its peer still exists.
  CTestPeer m_peer;
  Messenger m_messenger;
};

// Checks an answer made by the manager itself instead of the peer: Return is false, ErrNo is
// UNKNOWN_ERROR and ErrorInfo contains infoPart. A substring is enough, so callers can pass just
// the part they can predict, such as "was lost: " without the cause that follows it.
void ExpectManagerError(const lynrpc::Message& reply, const std::string& infoPart) {
  EXPECT_FALSE(reply.get_member_bool(1, "Return"));
  EXPECT_EQ("UNKNOWN_ERROR", reply.get_member_string(1, "ErrNo"));
  EXPECT_NE(std::string::npos, reply.get_member_string(1, "ErrorInfo").find(infoPart))
      << reply.get_member_string(1, "ErrorInfo");
}

// Sends under the hold and then lets go of it to wait, the way a command task would, and checks
// what the delegate saw: its status, context, thread, hold and message.
TEST_F(RpcManagerTest, AsyncReplyRunsOnDispatcherHoldingTheHoldWhileTheSenderWaitsReleased) {
  CReceiver receiver;
  int context = 7;
  {
    CTaskHold hold;  // like a command task
    ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 11), receiver.Delegate(),
                                        &context, 0, true));
    // Gives the hold up for the rest of this block. The dispatcher needs it to deliver, so without
    // this line WaitFor would run into its time limit.
    CCtmReverseLock released;
    ASSERT_TRUE(receiver.WaitFor(1));
    EXPECT_EQ(0, CTaskManager::Instance().HoldDepth());
  }
  auto calls = receiver.Calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(kel::framework::RPC_OK, calls[0].status);
  EXPECT_EQ(&context, calls[0].context);
  EXPECT_TRUE(calls[0].heldTaskHold);
  // The delegate must run on another thread than the sender's, even though the sender was waiting
  // at the time.
  EXPECT_NE(std::this_thread::get_id(), calls[0].thread);
  EXPECT_EQ("Dut_1.Reset", calls[0].message.get_request_name());
  EXPECT_EQ(11u, calls[0].message.get_member_uint32(1, "Seq"));
  EXPECT_TRUE(calls[0].message.get_member_bool(1, "Return"));

  auto received = m_peer.Received();
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(lynrpc::wire::FrameKind::Request, received[0].frame.kind);
  EXPECT_NE(0u, received[0].frame.correlationId);
}

TEST_F(RpcManagerTest, SyncWaitReleasesTheHold) {
  lynrpc::Message reply;
  ASSERT_EQ(0, Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.ConfigDeviceVantor", 3), reply, 5));
  EXPECT_EQ("Dut_1.ConfigDeviceVantor", reply.get_request_name());
  EXPECT_EQ(3u, reply.get_member_uint32(1, "Seq"));

  // The reply is sent only by a thread that got the hold, so the call can only succeed if its wait let go.
  m_peer.SetHandler(&CTestPeer::Hold);
  // Plays a second task that needs the hold before the reply can go out. The peer's list still
  // contains the first request, Seq 3, so the one to answer is the second, at index 1.
  std::thread other([&] {
    ASSERT_TRUE(m_peer.WaitForRequests(2));
    CTaskHold theirs;
    auto held = m_peer.Received()[1];
    m_peer.ReplyTo(held, held.frame.message);
  });
  {
    // Two nested holds check that the wait gives up every level and not just the innermost. With
    // one level kept, the other thread could never take the hold and the call would time out after
    // 60 s. Afterwards the depth must be back at 2.
    CTaskHold hold;
    CTaskHold nested;
    EXPECT_EQ(0, Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.ConfigDeviceVantor", 4), reply, 60));
    EXPECT_EQ(2, CTaskManager::Instance().HoldDepth());
  }
  other.join();
  EXPECT_EQ(4u, reply.get_member_uint32(1, "Seq"));
}

// Covers both sources of the bound for a synchronous send: the seconds passed by the caller, and
// the configured default when the caller passes 0.
TEST_F(RpcManagerTest, SyncTimesOutAtItsBoundOrTheDefault) {
  m_peer.SetHandler(&CTestPeer::Hold);
  lynrpc::Message reply;
  EXPECT_EQ(kel::framework::RPC_TIMED_OUT,
            Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.ConfigDeviceVantor", 4), reply, 1));
  ExpectManagerError(reply, "no reply to Dut_1.ConfigDeviceVantor within 1 s");

  EXPECT_EQ(180u, Rpc().GetDefaultTimeoutSec());
  // Shortens the default from 180 s to 1 s while the key is in scope, so the send with a bound of
  // 0 below ends after about a second.
  CScopedKey key("DeviceConfigurator.rpcDefaultTimeoutSec", "1");
  EXPECT_EQ(1u, Rpc().GetDefaultTimeoutSec());
  EXPECT_EQ(kel::framework::RPC_TIMED_OUT,
            Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.ConfigDeviceVantor", 5), reply, 0));
  EXPECT_EQ(0u, Rpc().PendingCount());

  // A late reply to a timed-out request is dropped; the connection goes on.
  for (const auto& r : m_peer.Received()) m_peer.ReplyTo(r, r.frame.message);
  m_peer.SetHandler(&CTestPeer::Echo);
  EXPECT_EQ(0, Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.Reset", 6), reply, 5));
  // Seq 6 shows that the reply belongs to this request; the late answers carried 4 and 5 and must
  // not be taken for it.
  EXPECT_EQ(6u, reply.get_member_uint32(1, "Seq"));
}

TEST_F(RpcManagerTest, PerRequestTimeOutAnswersTheDelegateOnce) {
  m_peer.SetHandler(&CTestPeer::Hold);
  CReceiver receiver;
  // The bound of an asynchronous send is in milliseconds, while SendSyncMessage takes seconds: the
  // 50 here comes back as "within 50 ms" in the error text. The last argument sends the frame at
  // once instead of batching it.
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 1), receiver.Delegate(), nullptr,
                                      50, true));
  ASSERT_TRUE(receiver.WaitFor(1));
  auto held = m_peer.Received();
  ASSERT_EQ(1u, held.size());
  // A late reply finds nobody waiting; the sentinel shows it would have been delivered by now.
  m_peer.ReplyTo(held[0], Request("Dut_1.Reset", 1));
  m_peer.SetHandler(&CTestPeer::Echo);
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 2), receiver.Delegate(), nullptr,
                                      0, true));
  ASSERT_TRUE(receiver.WaitFor(2));
  auto calls = receiver.Calls();
  // One time-out and one sentinel. A third call would mean that the late reply had reached the
  // delegate as well.
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(kel::framework::RPC_TIMED_OUT, calls[0].status);
  ExpectManagerError(calls[0].message, "no reply to Dut_1.Reset within 50 ms");
  EXPECT_EQ(kel::framework::RPC_OK, calls[1].status);
  EXPECT_EQ(2u, calls[1].message.get_member_uint32(1, "Seq"));
}

// Runs the same checks on a messenger that never connected, on one that was disconnected, and on a
// null pointer. Each send must be refused with RPC_NOT_CONNECTED.
TEST(RpcManagerNotConnected, SendsAreRefusedAndNoDelegateRuns) {
  CTestPeer peer;
  Messenger never;
  Messenger closed;
  ASSERT_EQ(0, closed.Connect(peer.Endpoint(), 0, 10));
  closed.Disconnect();
  EXPECT_FALSE(closed.IsConnected());

  // The cast gives all three list elements the same type; a bare nullptr would keep the compiler
  // from deducing one for the loop.
  for (Messenger* m : {&never, &closed, static_cast<Messenger*>(nullptr)}) {
    CReceiver receiver;
    EXPECT_EQ(
        kel::framework::RPC_NOT_CONNECTED,
        CRpcManager::Instance().SendAsyncMessage(m, Request("Dut_1.Reset"), receiver.Delegate(), nullptr));
    lynrpc::Message reply;
    EXPECT_EQ(kel::framework::RPC_NOT_CONNECTED,
              CRpcManager::Instance().SendSyncMessage(m, Request("Dut_1.Reset"), reply, 1));
    // A refused synchronous send still fills in the reply, so callers can read the reason there.
    // The asynchronous one reports the refusal through its return value alone, and its delegate
    // stays uncalled.
    ExpectManagerError(reply, "the messenger is not connected");
    EXPECT_EQ(0u, receiver.Count());
  }
  EXPECT_EQ(0u, peer.Received().size());
}

// Sends Seq 1 and 3 with one delegate and Seq 2 with another, lets all three replies come in
// without being delivered, and then drops the first delegate. Only Seq 2 may be delivered.
TEST_F(RpcManagerTest, DropPendingResponsesForgetsOnlyThatDelegateEvenWhenItsReplyIsQueued) {
  m_peer.SetHandler(&CTestPeer::Hold);
  CReceiver dropped, kept;
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 1), dropped.Delegate(), nullptr));
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 2), kept.Delegate(), nullptr));
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 3), dropped.Delegate(), nullptr));
  ASSERT_TRUE(m_peer.WaitForRequests(3));

  CLogRecorder log;
  // The "received Reply" lines awaited below are written at Debug level, so the logger has to let
  // them through.
  BLLLoggerFactory::GetInstance()->GetLogger("host.rpc")->SetLevel(LogLevel::Debug);
  {
    // Holding the hold keeps the dispatcher from delivering: the replies wait in its queue.
    CTaskHold hold;
    for (const auto& r : m_peer.Received()) m_peer.ReplyTo(r, r.frame.message);
    // Waiting for the log line of each reply proves that it has been read from the socket before
    // the drop. Otherwise the drop might only meet requests still unanswered, and the queued case
    // would go untested.
    for (const auto& r : m_peer.Received()) {
      ASSERT_TRUE(log.WaitFor("received Reply #" + std::to_string(r.frame.correlationId) + " from " +
                                  m_peer.Endpoint() + ": " + lynrpc::to_log_string(r.frame.message),
                              20000));
    }
    // The result counts the forgotten requests, here Seq 1 and 3. An empty delegate matches none,
    // so the next call returns 0 and leaves Seq 2 alone.
    EXPECT_EQ(2, Rpc().DropPendingResponses(dropped.Delegate()));
    EXPECT_EQ(0, Rpc().DropPendingResponses(ResponseDelegate()));
  }
  // The logger is shared by the whole process, so its level is put back for the tests that follow.
  BLLLoggerFactory::GetInstance()->GetLogger("host.rpc")->ResetLevel();
  ASSERT_TRUE(kept.WaitFor(1));

  // Ordered after the queued replies on the same connection: once it is in, they have been dealt with.
  CReceiver sentinel;
  m_peer.SetHandler(&CTestPeer::Echo);
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 4), sentinel.Delegate(), nullptr));
  ASSERT_TRUE(sentinel.WaitFor(1));
  EXPECT_EQ(0u, dropped.Count());
  ASSERT_EQ(1u, kept.Count());
  EXPECT_EQ(2u, kept.Calls()[0].message.get_member_uint32(1, "Seq"));
  EXPECT_EQ(0u, Rpc().PendingCount());
}

TEST_F(RpcManagerTest, NoHoldReplyComesOnTheIoThreadWhileTheHoldIsTakenAndItsErrorsThroughTheDispatcher) {
  CReceiver receiver;
  int context = 3;
  {
    // The dispatcher cannot deliver while this thread has the hold; a no-hold reply still arrives.
    CTaskHold hold;
    ASSERT_EQ(0, Rpc().SendAsyncMessageNoHold(&m_messenger, Request("Dut_1.Reset", 5), receiver.Delegate(),
                                              &context));
    ASSERT_TRUE(receiver.WaitFor(1));
  }
  auto calls = receiver.Calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(kel::framework::RPC_OK, calls[0].status);
  EXPECT_EQ(&context, calls[0].context);
  // Unlike a normal delegate, a no-hold one runs without the hold, so it must not touch anything
  // that the hold protects.
  EXPECT_FALSE(calls[0].heldTaskHold);
  EXPECT_NE(std::this_thread::get_id(), calls[0].thread);
  EXPECT_EQ(5u, calls[0].message.get_member_uint32(1, "Seq"));

  // An error answer is the manager's: once, on the dispatcher, under the hold.
  m_peer.SetHandler(&CTestPeer::Hold);
  ASSERT_EQ(0, Rpc().SendAsyncMessageNoHold(&m_messenger, Request("Dut_1.Reset", 6), receiver.Delegate(),
                                            nullptr, 50));
  ASSERT_TRUE(receiver.WaitFor(2));
  // The time-out says nothing about whether the peer has read the request yet, so this wait is
  // needed before Received()[1] can be used.
  ASSERT_TRUE(m_peer.WaitForRequests(2));
  m_peer.ReplyTo(m_peer.Received()[1], m_peer.Received()[1].frame.message);  // too late: dropped
  lynrpc::Message reply;
  m_peer.SetHandler(&CTestPeer::Echo);
  // This round trip follows the late reply on the same connection. Once it returns, the late reply
  // has been read too, and a wrong delivery would show in the calls fetched next.
  ASSERT_EQ(0, Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.Reset", 7), reply, 5));
  calls = receiver.Calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(kel::framework::RPC_TIMED_OUT, calls[1].status);
  EXPECT_TRUE(calls[1].heldTaskHold);
  EXPECT_EQ(0u, Rpc().PendingCount());
}

// Parks a no-hold delegate in the middle of its call, starts a drop of that delegate on another
// thread, and checks that the drop returns only after the call has ended. A caller relies on this
// when it destroys the target right after dropping it.
TEST_F(RpcManagerTest, DropWaitsForANoHoldHandOverUnderWay) {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, release = false, left = false;
  // A member function of a local struct cannot use the test's local variables, so the work is
  // passed in as a lambda that captures them.
  struct Target {
    std::function<void()> body;
    void On(uint16_t, lynrpc::Message*, void*) { body(); }
  } target{[&] {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    // Keeps the delegate inside its call until the test sets release; wait gives up the mutex
    // meanwhile, so the test can take it.
    changed.wait(lock, [&] { return release; });
    left = true;
  }};
  const ResponseDelegate delegate = kel::framework::MakeDelegate(&target, &Target::On);
  ASSERT_EQ(0, Rpc().SendAsyncMessageNoHold(&m_messenger, Request("Dut_1.Reset", 1), delegate, nullptr));
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return entered; }));
  }
  std::atomic<bool> dropReturned{false};
  // The drop is expected to block, so it needs a thread of its own; this one has to stay free to
  // release the delegate.
  std::thread dropper([&] {
    Rpc().DropPendingResponses(delegate);
    dropReturned = true;
  });
  // Gives a drop that fails to wait the time to return and set the flag.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(dropReturned.load());
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    changed.notify_all();
  }
  dropper.join();
  std::lock_guard<std::mutex> lock(mutex);
  // The dropper has been joined, so the drop has returned. If left were still false here, it would
  // have returned in the middle of the delegate's call.
  EXPECT_TRUE(left);
}

TEST_F(RpcManagerTest, FramesLargerThanTheSocketTakesArriveWholeAndInOrder) {
  // Several MiB per frame: the sender's own write stops part-way and the I/O thread finishes it, while
  // further frames queue behind it.
  CReceiver receiver;
  // 3 MiB is 3,145,728 characters, so the four frames come to about 12 MiB each way. The digit
  // appended to each blob makes a mix-up between frames visible.
  const std::string big(3u * 1024 * 1024, 'x');
  for (uint32_t i = 1; i <= 4; ++i) {
    lynrpc::Message request = Request("Dut_1.Reset", i);
    request.add_member(1, "Blob", big + std::to_string(i));
    // Frames 1 and 3 are batched, and 2 and 4 are sent at once. Each batched frame is thus pushed
    // out by the next one, and none is left behind at the end.
    ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, request, receiver.Delegate(), nullptr, 0, i % 2 == 0));
  }
  ASSERT_TRUE(receiver.WaitFor(4, 60s));
  auto calls = receiver.Calls();
  for (uint32_t i = 1; i <= 4; ++i) {
    // Compares by position: the calls must come in the order of sending, with call 0 carrying Seq
    // 1.
    EXPECT_EQ(i, calls[i - 1].message.get_member_uint32(1, "Seq"));
    EXPECT_EQ(big + std::to_string(i), calls[i - 1].message.get_member_string(1, "Blob"));
  }
}

TEST_F(RpcManagerTest, LostConnectionAnswersEveryOutstandingRequestAndReconnectWorks) {
  m_peer.SetHandler(&CTestPeer::Hold);
  CReceiver receiver;
  for (uint32_t i = 1; i <= 3; ++i) {
    ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.StartSession", i), receiver.Delegate(),
                                        nullptr));
  }
  lynrpc::Message syncReply;
  // Starts at a value that is neither success nor the expected status, so a send that never
  // finished cannot pass.
  int syncResult = -1;
  std::thread syncSender([&] {
    syncResult = Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.ConfigDeviceVantor"), syncReply, 60);
  });
  // Three asynchronous requests and the synchronous one. Closing before all four have arrived
  // could refuse a send instead of losing it.
  ASSERT_TRUE(m_peer.WaitForRequests(4));
  m_peer.CloseConnections();

  ASSERT_TRUE(receiver.WaitFor(3));
  syncSender.join();
  // The manager names a connection as host text followed by the endpoint in brackets. The endpoint
  // was itself the host text given to Connect, so it appears twice.
  const std::string lost = "connection to " + m_peer.Endpoint() + " (" + m_peer.Endpoint() + ") was lost: ";
  EXPECT_EQ(kel::framework::RPC_CONNECTION_LOST, syncResult);
  ExpectManagerError(syncReply, lost);
  for (const auto& call : receiver.Calls()) {
    EXPECT_EQ(kel::framework::RPC_CONNECTION_LOST, call.status);
    EXPECT_EQ("Dut_1.StartSession", call.message.get_request_name());
    ExpectManagerError(call.message, lost);
  }
  EXPECT_FALSE(m_messenger.IsConnected());
  EXPECT_EQ(0u, Rpc().PendingCount());

  m_peer.SetHandler(&CTestPeer::Echo);
  ASSERT_EQ(0, m_messenger.Connect(m_peer.Endpoint(), 0, 10));
  lynrpc::Message reply;
  EXPECT_EQ(0, Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.Reset", 9), reply, 5));
  EXPECT_EQ(9u, reply.get_member_uint32(1, "Seq"));
  // Still three: reconnecting neither repeats the old answers nor sends the lost requests again.
  EXPECT_EQ(3u, receiver.Count());
}

TEST_F(RpcManagerTest, AVantorThatGoesAwayIsWarnedAtOnceAndAHostCloseIsNot) {
  const std::string owner = m_peer.Endpoint() + " (" + m_peer.Endpoint() + ")";
  CLogRecorder log;
  m_peer.CloseConnections();
  // Nothing is sent: the loss is told when the manager notices it.
  const std::string lost = "connection to " + owner + " was lost: the Device Vantor closed the connection";
  ASSERT_TRUE(log.WaitFor(lost, 20000));
  EXPECT_EQ(LogLevel::Warn, log.Find(lost)->level);
  EXPECT_EQ("host.rpc", log.Find(lost)->logger);
  EXPECT_EQ(lost, m_messenger.LastConnectionError());

  ASSERT_EQ(0, m_messenger.Connect(m_peer.Endpoint(), 0, 10));
  // Removes the warning about the first loss, so that the loop at the end judges only what the
  // host's own disconnect logs.
  log.Clear();
  m_messenger.Disconnect();
  const std::string closed = "connection to " + owner + " closed: disconnected by the host";
  ASSERT_TRUE(log.WaitFor(closed, 20000));
  EXPECT_EQ(LogLevel::Info, log.Find(closed)->level);
  // Relies on the log levels being ordered by severity: everything logged since the clear must be
  // below Warn.
  for (const auto& r : log.Records()) EXPECT_LT(r.level, LogLevel::Warn) << r.text;
}

TEST_F(RpcManagerTest, DelegateMaySendSyncFromTheDispatcher) {
  struct Nested {
    Messenger* messenger = nullptr;
    int result = -1;
    uint32_t seq = 0;
    CReceiver done;
    void OnReply(uint16_t, lynrpc::Message*, void*) {
      lynrpc::Message reply;
      // This runs inside a delegate, so the dispatcher is busy with this very call. If the nested
      // reply had to be delivered by the dispatcher, the send would time out after 10 s.
      result =
          CRpcManager::Instance().SendSyncMessage(messenger, Request("Dut_1.GetPortStatus", 2), reply, 10);
      if (result == 0) seq = reply.get_member_uint32(1, "Seq");
      // Called last because it wakes the test, which then reads result and seq.
      done.OnMessage(0, &reply, nullptr);
    }
  } nested;
  nested.messenger = &m_messenger;
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 1),
                                      kel::framework::MakeDelegate(&nested, &Nested::OnReply), nullptr));
  ASSERT_TRUE(nested.done.WaitFor(1));
  EXPECT_EQ(0, nested.result);
  EXPECT_EQ(2u, nested.seq);
}

// The delegate runs on the RPC thread, which must then make the connection and read its reply itself.
TEST_F(RpcManagerTest, DelegateMayConnectAnotherMessengerAndAwaitItsReply) {
  // Owns a second peer and messenger, so the connection made inside the delegate has nothing to do
  // with the one that delivered the reply.
  struct Nested {
    CTestPeer otherPeer;
    Messenger other;
    int connected = -1;
    int sent = -1;
    CReceiver done;
    void OnReply(uint16_t, lynrpc::Message*, void*) {
      connected = other.Connect(otherPeer.Endpoint(), 0, 10);
      lynrpc::Message reply;
      sent = CRpcManager::Instance().SendSyncMessage(&other, Request("Dut_1.Reset", 2), reply, 10);
      done.OnMessage(0, &reply, nullptr);
    }
  } nested;
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset", 1),
                                      kel::framework::MakeDelegate(&nested, &Nested::OnReply), nullptr));
  ASSERT_TRUE(nested.done.WaitFor(1));
  EXPECT_EQ(0, nested.connected);
  EXPECT_EQ(0, nested.sent);
  EXPECT_EQ(2u, nested.done.Calls()[0].message.get_member_uint32(1, "Seq"));
}

TEST_F(RpcManagerTest, NullDelegateSendAwaitsNothing) {
  ASSERT_EQ(
      0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.DeleteSession"), ResponseDelegate(), nullptr));
  ASSERT_TRUE(m_peer.WaitForRequests(1));
  // Without a delegate there is nobody to answer, so the request is not counted as pending even
  // though the peer has received it.
  EXPECT_EQ(0u, Rpc().PendingCount());
  lynrpc::Message reply;  // the echoed reply is dropped, and the connection keeps working
  EXPECT_EQ(0, Rpc().SendSyncMessage(&m_messenger, Request("Dut_1.Reset"), reply, 5));
}

// One piece of bad input: label becomes part of the test name, bytes are sent as they are, and
// logged is the text expected both in the log and in the ErrorInfo of the lost request.
struct GarbageCase {
  const char* label;
  std::vector<uint8_t> bytes;
  const char* logged;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class RpcGarbageTest : public RpcManagerTest, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(RpcGarbageTest, PeerIsDisconnectedAndLoggedAndPendingAnswered) {
  // Leaves the request unanswered, so it is still outstanding when the bad bytes arrive.
  m_peer.SetHandler(&CTestPeer::Hold);
  CReceiver receiver;
  ASSERT_EQ(0, Rpc().SendAsyncMessage(&m_messenger, Request("Dut_1.Reset"), receiver.Delegate(), nullptr));
  ASSERT_TRUE(m_peer.WaitForRequests(1));
  CLogRecorder log;
  m_peer.SendRaw(GetParam().bytes);
  ASSERT_TRUE(receiver.WaitFor(1));
  EXPECT_EQ(kel::framework::RPC_CONNECTION_LOST, receiver.Calls()[0].status);
  EXPECT_FALSE(m_messenger.IsConnected());

  const std::string prefix =
      "closed the connection to " + m_peer.Endpoint() + " (" + m_peer.Endpoint() + "): " + GetParam().logged;
  // Looked up without waiting, so the error has to be logged before the delegate is called. The
  // search is for a part of the text because details may follow "bad frame: ".
  auto record = log.FindContaining(prefix);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ("host.rpc", record->logger);
  EXPECT_EQ(LogLevel::Error, record->level);
  ExpectManagerError(receiver.Calls()[0].message, "was lost: " + std::string(GetParam().logged));
  // The peer must see the connection close as well; marking the messenger as disconnected is not
  // enough.
  ASSERT_TRUE(m_peer.WaitForOpenConnections(0));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, RpcGarbageTest,
    ::testing::Values(GarbageCase{"Garbage", {0, 0, 0, 4, 0xc1, 0xc1, 0xc1, 0xc1}, "bad frame: "},
                      GarbageCase{"OverLong", {0xff, 0xff, 0xff, 0xff}, "bad frame: "},
                      GarbageCase{"WrongVersion",
                                  [] {
                                    // Starts from a properly encoded frame, so the changed version
                                    // is the only thing wrong with it.
                                    auto b = lynrpc::wire::encode_frame(lynrpc::wire::FrameKind::Reply, 1,
                                                                        Request("Dut_1.Reset"));
                                    b[5] = 9;  // first body element: the protocol version
                                    return b;
                                  }(),
                                  "bad frame: "}),
    [](const ::testing::TestParamInfo<GarbageCase>& info) { return std::string(info.param.label); });

// Keeps 10 times 100 requests outstanding at once across ten connections, then answers them all
// and checks that each one completes exactly once with its own context.
TEST(RpcManagerFanOut, ThousandRequestsInFlightAllComplete) {
  constexpr int kMessengers = 10;
  constexpr int kPerMessenger = 100;
  CTestPeer peer;
  peer.SetHandler(&CTestPeer::Hold);
  std::vector<std::unique_ptr<Messenger>> messengers;
  for (int i = 0; i < kMessengers; ++i) {
    messengers.push_back(std::make_unique<Messenger>());
    ASSERT_EQ(0, messengers.back()->Connect(peer.Endpoint(), 0, 10));
  }
  CReceiver receiver;
  // Sized in advance so that the element addresses stay valid; each address serves as the context
  // of one request.
  std::vector<int> contexts(kMessengers * kPerMessenger);
  for (int j = 0; j < kPerMessenger; ++j) {
    for (int i = 0; i < kMessengers; ++i) {
      // Gives every request its own number from 0 to 999: messenger 3 with j = 42 sends Seq 342
      // and passes &contexts[342].
      const int n = i * kPerMessenger + j;
      // All but the last of each messenger are batched; the last one pushes them out.
      ASSERT_EQ(0, CRpcManager::Instance().SendAsyncMessage(messengers[i].get(), Request("Dut_1.Reset", n),
                                                            receiver.Delegate(), &contexts[n], 0,
                                                            j == kPerMessenger - 1));
    }
  }
  ASSERT_TRUE(peer.WaitForRequests(kMessengers * kPerMessenger));
  EXPECT_EQ(static_cast<std::size_t>(kMessengers * kPerMessenger), CRpcManager::Instance().PendingCount());
  for (const auto& r : peer.Received()) peer.ReplyTo(r, r.frame.message);
  ASSERT_TRUE(receiver.WaitFor(kMessengers * kPerMessenger));

  std::vector<int> seen(contexts.size(), 0);
  for (const auto& call : receiver.Calls()) {
    ASSERT_EQ(kel::framework::RPC_OK, call.status);
    const uint32_t n = call.message.get_member_uint32(1, "Seq");
    // The number comes from the wire, so it is checked before it is used as an index.
    ASSERT_LT(n, seen.size());
    // Replies from different connections may arrive in any order, so each is matched by its number
    // and not by its position.
    EXPECT_EQ(&contexts[n], call.context);
    ++seen[n];
  }
  for (int count : seen) EXPECT_EQ(1, count);
  EXPECT_EQ(0u, CRpcManager::Instance().PendingCount());
}

TEST_F(RpcManagerTest, TrafficLogMasksSecretsAtAnyDepth) {
  CLogRecorder log;
  BLLLoggerFactory::GetInstance()->GetLogger("host.rpc")->SetLevel(LogLevel::Debug);
  // One secret goes into a nested struct and another directly into the request, to cover masking
  // at both depths.
  lynrpc::Message request = Request("Dut_1.ConfigSession", 1);
  static const char* const kNames[] = {"UserName", "Password", nullptr};
  lynrpc::Tm_prenamed_struct config;
  config.clear(kNames);
  config.add_member(0, "admin");
  config.add_member(1, "top-secret-1");
  request.add_member(1, "SessionConfig", config);
  request.add_member(1, "PrivilegedPassword", "top-secret-2");
  lynrpc::Message reply;
  ASSERT_EQ(0, Rpc().SendSyncMessage(&m_messenger, request, reply, 5));
  BLLLoggerFactory::GetInstance()->GetLogger("host.rpc")->ResetLevel();

  int traffic = 0;
  for (const auto& r : log.Records()) {
    // Applies to the records of every logger. Both secrets start with "top-secret", so one search
    // finds either.
    EXPECT_EQ(std::string::npos, r.text.find("top-secret")) << r.text;
    if (r.logger == "host.rpc" && r.text.find("Dut_1.ConfigSession") != std::string::npos) {
      EXPECT_EQ(LogLevel::Debug, r.level);
      EXPECT_NE(std::string::npos, r.text.find("***"));
      // The user name must stay readable: masking replaces the secret values, not the whole
      // struct.
      EXPECT_NE(std::string::npos, r.text.find("admin"));
      ++traffic;
    }
  }
  // Also keeps the test from passing when no traffic was logged at all.
  EXPECT_EQ(2, traffic);  // the request and its echo
}

}  // namespace
}  // namespace rpctest

namespace rpctest {
namespace {

// Static destruction with a live connection and an outstanding request: the manager stops first, and the
// messenger dying after it must find it usable (asan catches the use-after-free this guards against).
TEST(RpcManagerExitDeathTest, ExitWithLiveConnectionIsClean) {
  // In this style the child process starts the test program afresh and runs only this test,
  // instead of forking from a process whose manager threads are already running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The objects are function-local statics, so std::exit destroys them in reverse order of
  // construction: receiver, messenger, peer. The codes 3, 4 and 5 tell which preparation step
  // failed; 0 means that the exit itself was reached and completed normally.
  EXPECT_EXIT(
      {
        static CTestPeer peer;
        static Messenger messenger;
        static CReceiver receiver;
        peer.SetHandler(&CTestPeer::Hold);
        if (messenger.Connect(peer.Endpoint(), 0, 10) != 0) std::exit(3);
        if (CRpcManager::Instance().SendAsyncMessage(&messenger, Request("Dut_1.Reset"), receiver.Delegate(),
                                                     nullptr) != 0) {
          std::exit(4);
        }
        if (!peer.WaitForRequests(1)) std::exit(5);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rpctest
