// The request engine against the simulator over loopback: sends, waits, time-outs and deliveries.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"

namespace kel {
namespace configurator {
namespace enginetest {
namespace {

using Session = CExternalDeviceSession;

// With nothing sent there is nothing to wait for, so Execute reports completion despite the wait
// time of 60. Commands can therefore call it without first checking whether any session was
// selected.
TEST_F(EngineTest, NoSessionsCompletesAtOnce) {
  CExternalDeviceCommandHelper engine;
  engine.m_waitTime = 60;
  engine.Execute();
  EXPECT_TRUE(engine.m_isCompleted);
  EXPECT_EQ(engine.GetErrorText(), "");
  EXPECT_EQ(Count("CExternalDeviceCommandHelper::Execute: Begin"), 1u);
}

// A send can be refused because the messenger is not connected or because the session has no
// device. Either way the session fails on the spot, nothing is left pending and the reply handler
// is not called.
TEST_F(EngineTest, RefusedSendsFailTheirSessionsAndDoNotWait) {
  CReplyLog replies;
  Session* unconnected = AddSession("unconnected", false);
  auto* orphan = CScriptableCreator::CreateT<Session>();  // no external-device parent, so no messenger
  ASSERT_NE(orphan, nullptr);
  orphan->SetName("orphan");

  // Held by pointer so that the test can destroy the engine before it deletes the orphan session.
  auto engine = std::make_unique<CExternalDeviceCommandHelper>();
  engine->m_waitTime = 60;
  engine->SendAsyncMessage(unconnected, Custom(unconnected, kOkCase), &replies.handler, nullptr);
  lynrpc::Message start;
  BuildStartSessionMessage(start, orphan->GetObjectHandle(), 30);
  engine->SendAsyncMessage(orphan, start, &replies.handler, nullptr);

  EXPECT_EQ(unconnected->GetCommandStatus(), Session::CMD_STATUS_FAILED);
  EXPECT_EQ(orphan->GetCommandStatus(), Session::CMD_STATUS_FAILED);
  // Each refusal keeps its reason, in one Error line naming the session.
  EXPECT_EQ(unconnected->GetCommandFailure(),
            "send message Dut_1.CustomizedCommand failed: the messenger is not connected");
  EXPECT_EQ(orphan->GetCommandFailure(),
            "send message Dut_1.StartSession failed: the session belongs to no external device");
  EXPECT_EQ(Count("Session unconnected failed: send message Dut_1.CustomizedCommand failed: the messenger is "
                  "not connected"),
            1u);
  // A refused request must not stay in the table, or Execute would wait the full 60 for a reply
  // that cannot come.
  EXPECT_TRUE(engine->GetPendingSequenceNumbers().empty());
  // The space after "failed" sets this line apart from the one that names the session, where a
  // colon and the reason follow.
  EXPECT_EQ(Count("send message Dut_1.CustomizedCommand failed "), 1u);
  EXPECT_EQ(Count("send message Dut_1.StartSession failed "), 1u);
  auto line = m_log.Find("send message Dut_1.StartSession failed ");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->level, LogLevel::Info);
  EXPECT_EQ(line->logger, kContentLoggerName);

  engine->Execute();
  EXPECT_TRUE(engine->m_isCompleted);
  // Refused sends are no error of the engine: it completes with an empty text. A command has to
  // look at each session's status to learn that something failed.
  EXPECT_EQ(engine->GetErrorText(), "");
  EXPECT_TRUE(replies.Sessions().empty());
  // The engine was handed the orphan's pointer, so it goes first. The orphan has no parent and was
  // not made by AddSession, so the test deletes it itself.
  engine.reset();
  orphan->MarkDelete();
}

// Replies may be handled while the caller is still between its sends and Execute. Execute must
// then notice that the table is already empty and not wait for a signal that has passed.
TEST_F(EngineTest, RepliesBeforeExecuteLeaveNothingToWaitFor) {
  CReplyLog replies;
  Session* a = AddSession("dut-a");
  Session* b = AddSession("dut-b");
  // Only the addresses matter. Two distinct ones show that each reply brings back the context
  // given with its own request.
  int contextA = 0, contextB = 0;
  CExternalDeviceCommandHelper engine;
  engine.m_waitTime = 60;
  engine.SendAsyncMessage(a, Custom(a, kOkCase), &replies.handler, &contextA);
  // The status turns to pending in the send itself, before any reply.
  EXPECT_EQ(a->GetCommandStatus(), Session::CMD_STATUS_PENDING);
  engine.SendAsyncMessage(b, Custom(b, kOkCase), &replies.handler, &contextB);

  // Waits for both handler calls before Execute is entered, which is the case under test.
  ASSERT_TRUE(replies.WaitFor(2));
  EXPECT_TRUE(engine.GetPendingSequenceNumbers().empty());
  engine.Execute();
  EXPECT_TRUE(engine.m_isCompleted);
  EXPECT_EQ(engine.GetErrorText(), "");

  EXPECT_EQ(a->GetCommandStatus(), Session::CMD_STATUS_SUCCEEDED);
  EXPECT_EQ(b->GetCommandStatus(), Session::CMD_STATUS_SUCCEEDED);
  std::vector<void*> contexts = replies.Contexts();
  // The two sessions can answer in either order, so both lists are sorted before they are
  // compared.
  std::sort(contexts.begin(), contexts.end());
  std::vector<void*> expected = {&contextA, &contextB};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(contexts, expected);  // the sender's contexts, unchanged
  EXPECT_TRUE(replies.AllOnHeldDispatcher());

  for (const char* line :
       {"CExternalDeviceCommandHelper::SendAsyncMessage: Begin",
        "CExternalDeviceCommandHelper::SendAsyncMessage: End",
        "CExternalDeviceCommandHelper::OnResponse: Begin", "CExternalDeviceCommandHelper::OnResponse: End"}) {
    // Two of each: one send and one reply per session.
    EXPECT_EQ(Count(line), 2u) << line;
    EXPECT_EQ(m_log.Find(line)->level, LogLevel::Debug);
  }
}

// One session answers in time and the other after the wait has ended. The late answer must not
// reach the handler, because the command that owns it has already reported a time-out.
TEST_F(EngineTest, OneMissingReplyTimesOutAndTheLateReplyIsDropped) {
  WatchManagerDrops();
  CReplyLog replies;
  Session* prompt = AddSession("prompt");
  Session* slow = AddSession("slow");
  auto engine = std::make_unique<CExternalDeviceCommandHelper>();
  // Shorter than the delay of the late case, so Execute gives up while that request is still open.
  engine->m_waitTime = 1;
  engine->SendAsyncMessage(prompt, Custom(prompt, kOkCase), &replies.handler, nullptr);
  engine->SendAsyncMessage(slow, Custom(slow, kLateCase), &replies.handler, nullptr);
  engine->Execute();

  EXPECT_FALSE(engine->m_isCompleted);
  EXPECT_EQ(engine->GetErrorText(), " time out");
  EXPECT_EQ(replies.Sessions(), (std::vector<std::string>{"prompt"}));
  // A time-out does not mark the session as failed. It stays pending, and the caller has to deal
  // with it.
  EXPECT_EQ(slow->GetCommandStatus(), Session::CMD_STATUS_PENDING);
  EXPECT_EQ(engine->GetPendingSequenceNumbers().size(), 1u);  // stays until the engine goes
  EXPECT_EQ(Count("CExternalDeviceCommandHelper::Execute: End"), 1u);

  // The late reply reaches the RPC manager, which no longer routes it to this engine.
  ASSERT_TRUE(WaitForManagerDrop());
  // Checked after the drop has been seen. Earlier, the list could be unchanged simply because the
  // reply had not arrived yet.
  EXPECT_EQ(replies.Sessions(), (std::vector<std::string>{"prompt"}));

  // A reply whose number the engine does not know is dropped with the Info line; its context is freed.
  lynrpc::Message stray;
  BuildCustomizedCommandMessage(stray, slow->GetObjectHandle(), kOkCase, 1);
  // Calls the response entry directly. The number lies 1000 past the last one issued, so no
  // request can own it, and the context is on the heap because OnResponse takes it over.
  engine->OnResponse(0, &stray, new uint32_t(CExternalDeviceCommandHelper::GetLastSequenceNumber() + 1000));
  auto dropped = m_log.Find("Received message response with no pending session. Dropping.");
  ASSERT_TRUE(dropped.has_value());
  EXPECT_EQ(dropped->level, LogLevel::Info);

  // Without a context there is no number to look up. The engine warns and returns, and the checks
  // below show that the pending request and the recorded replies are untouched.
  engine->OnResponse(0, &stray, nullptr);
  auto nullContext = m_log.Find("Got NULL user context -- possible memory leak");
  ASSERT_TRUE(nullContext.has_value());
  EXPECT_EQ(nullContext->level, LogLevel::Warn);
  EXPECT_EQ(engine->GetPendingSequenceNumbers().size(), 1u);
  EXPECT_EQ(replies.Sessions().size(), 1u);
}

// Zero means no waiting at all, not waiting without limit. With a request open, the result is the
// ordinary time-out.
TEST_F(EngineTest, WaitTimeZeroWithARequestOutstandingTimesOutAtOnce) {
  CReplyLog replies;
  Session* silent = AddSession("silent");
  CExternalDeviceCommandHelper engine;
  engine.m_waitTime = 0;
  engine.SendAsyncMessage(silent, Custom(silent, kSilentCase), &replies.handler, nullptr);
  engine.Execute();
  EXPECT_FALSE(engine.m_isCompleted);
  EXPECT_EQ(engine.GetErrorText(), " time out");
  // The request was really sent although Execute gave up at once: the simulator still receives it.
  EXPECT_TRUE(m_sim.waitForRequest(kDutCustomizedCommand, std::chrono::seconds(20)));
}

// The reply is matched to its session by handle, so a session deleted in the meantime gives a
// warning and not a use of a dead pointer. The request still counts as answered, otherwise Execute
// would wait the full 30.
TEST_F(EngineTest, ASessionDeletedBeforeItsReplyIsWarnedAndStillCompletes) {
  CReplyLog replies;
  Session* kept = AddSession("kept");
  Session* doomed = AddSession("doomed");
  // Read before the deletion, since the warning is checked later, when the session must no longer
  // be used.
  const uint32_t doomedHandle = doomed->GetObjectHandle();
  CExternalDeviceCommandHelper engine;
  engine.m_waitTime = 30;
  engine.SendAsyncMessage(kept, Custom(kept, kOkCase), &replies.handler, nullptr);
  // Sent last, so its reply cannot be delivered before the deletion: the hold is kept until Execute.
  engine.SendAsyncMessage(doomed, Custom(doomed, kOkCase), &replies.handler, nullptr);
  ASSERT_TRUE(doomed->MarkDelete());

  engine.Execute();
  EXPECT_TRUE(engine.m_isCompleted);
  // The handler is not called for the deleted session.
  EXPECT_EQ(replies.Sessions(), (std::vector<std::string>{"kept"}));
  const std::string warning = "unknown external device session handle " + std::to_string(doomedHandle);
  auto line = m_log.Find(warning);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->level, LogLevel::Warn);
  EXPECT_EQ(line->logger, kUserLoggerName);
}

// The counter is shared by all engines, so a number identifies one request in the whole process
// and an engine does not necessarily own consecutive ones.
TEST_F(EngineTest, SequenceNumbersRiseByOneAcrossEngines) {
  Session* silent = AddSession("silent");
  CReplyLog replies;
  // Earlier tests in the same process may have taken numbers, so the expectations are relative to
  // this value.
  const uint32_t before = CExternalDeviceCommandHelper::GetLastSequenceNumber();
  auto first = std::make_unique<CExternalDeviceCommandHelper>();
  auto second = std::make_unique<CExternalDeviceCommandHelper>();
  first->SendAsyncMessage(silent, Custom(silent, kSilentCase), &replies.handler, nullptr);
  second->SendAsyncMessage(silent, Custom(silent, kSilentCase), &replies.handler, nullptr);
  first->SendAsyncMessage(silent, Custom(silent, kSilentCase), &replies.handler, nullptr);
  // The sends alternate first, second, first, so the first engine holds the 1st and 3rd new
  // numbers and the second engine the 2nd.
  EXPECT_EQ(first->GetPendingSequenceNumbers(), (std::vector<uint32_t>{before + 1, before + 3}));
  EXPECT_EQ(second->GetPendingSequenceNumbers(), (std::vector<uint32_t>{before + 2}));
  EXPECT_EQ(CExternalDeviceCommandHelper::GetLastSequenceNumber(), before + 3);

  // Deleted without Execute: their requests are forgotten by the RPC manager.
  EXPECT_EQ(::kel::framework::CRpcManager::Instance().PendingCount(), m_pendingBefore + 3);
  // Destroying an engine withdraws its own requests: two go here and one with the next line, which
  // brings the count back to where the test began.
  first.reset();
  second.reset();
  EXPECT_EQ(::kel::framework::CRpcManager::Instance().PendingCount(), m_pendingBefore);
}

// In a child process of its own, so no test that ran before in this one has taken a number. The child's exit
// code says what it saw: 2 a number already taken, 3 the first request did not get 1.
TEST_F(EngineTest, FirstRequestOfTheProcessGetsOne) {
  // The thread-safe style starts the test program anew for the child instead of just forking, so
  // the counter begins at zero there whatever has already run in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child leaves through _Exit, which skips destructors and exit handlers. The open request
  // therefore needs no clean-up, and the exit code is the one chosen in the block.
  EXPECT_EXIT(
      {
        Session* silent = AddSession("silent");
        CReplyLog replies;
        if (CExternalDeviceCommandHelper::GetLastSequenceNumber() != 0) std::_Exit(2);
        CExternalDeviceCommandHelper engine;
        engine.SendAsyncMessage(silent, Custom(silent, kSilentCase), &replies.handler, nullptr);
        std::_Exit(engine.GetPendingSequenceNumbers() == std::vector<uint32_t>{1} ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The sender's side of an unreadable reply: what the engine handed it.
struct CUnreadableLog {
  void Record(CExternalDeviceSession* session, const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(session->GetName() + ": " + reason);
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

TEST_F(EngineTest, AnUnreadableReplyFailsItsSessionAndTheWaitCompletes) {
  CReplyLog replies;
  CUnreadableLog unreadableLog;
  ResponseHandler unreadable = ::kel::framework::MakeDelegate(&replies, &CReplyLog::OnUnreadableReply);
  Session* good = AddSession("good");
  Session* bad = AddSession("bad");
  CExternalDeviceCommandHelper engine;
  engine.m_waitTime = 30;
  engine.SendAsyncMessage(good, Custom(good, kOkCase), &replies.handler, nullptr,
                          ::kel::framework::MakeDelegate(&unreadableLog, &CUnreadableLog::Record));
  engine.SendAsyncMessage(bad, Custom(bad, kOkCase), &unreadable, nullptr,
                          ::kel::framework::MakeDelegate(&unreadableLog, &CUnreadableLog::Record));
  engine.Execute();

  EXPECT_TRUE(engine.m_isCompleted);
  EXPECT_TRUE(engine.GetPendingSequenceNumbers().empty());
  EXPECT_EQ(replies.Sessions().size(), 2u);
  EXPECT_EQ(good->GetCommandStatus(), Session::CMD_STATUS_SUCCEEDED);
  EXPECT_EQ(bad->GetCommandStatus(), Session::CMD_STATUS_FAILED);
  const std::string reason =
      "Malformed reply from the Device Vantor: Message has no member 'InvalidPortList' in group 1";
  EXPECT_EQ(bad->GetCommandFailure(), reason);
  auto line = m_log.Find("Session bad failed: " + reason);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->level, LogLevel::Error);
  // Handed to the sender once, for the unreadable reply only.
  EXPECT_EQ(unreadableLog.calls, std::vector<std::string>{"bad: " + reason});
  EXPECT_FALSE(m_log.FindContaining("delegate of").has_value());  // the RPC thread saw no exception
}

// The destructor has to withdraw open requests from the RPC manager. A reply that arrives later
// would otherwise be delivered to an engine that no longer exists.
TEST_F(EngineTest, AnEngineDeletedWithRequestsOutstandingReceivesNothing) {
  WatchManagerDrops();
  CReplyLog replies;
  Session* slow = AddSession("slow");
  auto engine = std::make_unique<CExternalDeviceCommandHelper>();
  engine->SendAsyncMessage(slow, Custom(slow, kLateCase), &replies.handler, nullptr);
  // As a command that throws between its sends and Execute.
  engine.reset();
  EXPECT_EQ(::kel::framework::CRpcManager::Instance().PendingCount(), m_pendingBefore);

  // Waits until the late reply has come in and been dropped. Without this the next two checks
  // would pass merely because nothing had arrived.
  ASSERT_TRUE(WaitForManagerDrop());
  EXPECT_TRUE(replies.Sessions().empty());
  // OnResponse was not even entered, so the reply was stopped in the manager and not by the
  // engine's own lookup.
  EXPECT_EQ(Count("CExternalDeviceCommandHelper::OnResponse: Begin"), 0u);
}

// The pending table can run empty between two sends. That must not be remembered as completion:
// Execute has to go by what is open when it waits, here the second request.
TEST_F(EngineTest, AReplyBetweenTwoSendsDoesNotEndTheWaitForTheSecond) {
  CReplyLog replies;
  Session* quick = AddSession("quick");
  Session* silent = AddSession("silent");
  CExternalDeviceCommandHelper engine;
  // The silent session does not answer, so this wait runs out in full and is kept short.
  engine.m_waitTime = 1;
  engine.SendAsyncMessage(quick, Custom(quick, kOkCase), &replies.handler, nullptr);
  ASSERT_TRUE(replies.WaitFor(1));  // the table was empty for a moment
  engine.SendAsyncMessage(silent, Custom(silent, kSilentCase), &replies.handler, nullptr);
  engine.Execute();
  // A completion left over from the first reply would make this true.
  EXPECT_FALSE(engine.m_isCompleted);
  EXPECT_EQ(engine.GetErrorText(), " time out");
  EXPECT_EQ(silent->GetCommandStatus(), Session::CMD_STATUS_PENDING);
}

// A reply handler that gives the task hold up while it waits and needs it back to finish (as one whose
// session's state change runs a stop command to its end), all the while inside the engine's lock.
class CHandlerWaitingUnheld {
 public:
  CHandlerWaitingUnheld() : handler(::kel::framework::MakeDelegate(this, &CHandlerWaitingUnheld::OnReply)) {}

  void OnReply(CExternalDeviceSession* session, lynrpc::Message*, void*) {
    {
      CCtmReverseLock unhold;
      std::unique_lock<std::mutex> lock(m_mutex);
      m_inside = true;
      m_changed.notify_all();
      m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_go; });
    }
    session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
  }
  // Waits, with the hold released, until the handler has given the hold up.
  bool WaitInside() {
    CCtmReverseLock unhold;
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_inside; });
  }
  void Go() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_go = true;
    m_changed.notify_all();
  }

  ResponseHandler handler;

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_inside = false;
  bool m_go = false;
};

TEST_F(EngineTest, ASendWhileAHandlerHasTheEngineGivesTheHoldUpUntilTheHandlerIsDone) {
  CHandlerWaitingUnheld waiting;
  CReplyLog replies;
  Session* first = AddSession("first");
  Session* second = AddSession("second");
  CExternalDeviceCommandHelper engine;
  engine.m_waitTime = 20;
  engine.SendAsyncMessage(first, Custom(first, kOkCase), &waiting.handler, nullptr);
  ASSERT_TRUE(waiting.WaitInside());
  // The handler now waits for the hold this thread has. A send that kept it while it waits for the
  // handler's lock would leave both threads waiting for ever.
  waiting.Go();
  engine.SendAsyncMessage(second, Custom(second, kOkCase), &replies.handler, nullptr);
  EXPECT_EQ(first->GetCommandStatus(), Session::CMD_STATUS_SUCCEEDED);
  engine.Execute();
  EXPECT_TRUE(engine.m_isCompleted);
  EXPECT_EQ(second->GetCommandStatus(), Session::CMD_STATUS_SUCCEEDED);
  EXPECT_TRUE(replies.AllOnHeldDispatcher());
}

}  // namespace
}  // namespace enginetest
}  // namespace configurator
}  // namespace kel
