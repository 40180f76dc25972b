/*
 * Checks the recursive task hold shared by the whole process, along with the latching event and
 * the recursive mutex. A thread may take the hold several times, and a reverse lock or a yield
 * gives up all levels at once and later restores the same depth. The tests use a second thread to
 * observe what the first has released, and use atomics, events or joins to pass results back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kelhost/ConditionalEvent.h"
#include "kelhost/Exceptions.h"
#include "kelhost/Mutex.h"
#include "kelhost/TaskManager.h"
#include "support/Wait.h"

using namespace kel::framework;
using edc_test_support::WaitUntil;

namespace {

// A limit for runs that hang, not an expected duration: the waits that use it return as soon as
// the event is signalled.
constexpr uint32_t kDeadlineMs = 10000;

}  // namespace

TEST(TaskHold, ReverseLockAtDepthTwoLetsAnotherThreadInAndRestoresDepth) {
  CTaskManager& tm = CTaskManager::Instance();
  CTaskHold outer;
  CTaskHold inner;
  ASSERT_EQ(tm.HoldDepth(), 2);

  CConditionalEvent otherDone;
  // Minus one is no valid depth, so it can't be mistaken for a value recorded by the thread.
  std::atomic<int> otherDepth{-1};
  std::atomic<bool> otherHeld{false};
  std::thread other([&] {
    CTaskHold hold;  // blocks until the main thread releases
    otherDepth = tm.HoldDepth();
    otherHeld = tm.IsHeldByCurrentThread();
    otherDone.Signal();
  });

  {
    // Giving up one level would leave the hold taken, so the reverse lock has to drop both. Its
    // destructor takes the hold back at depth 2 when the block ends.
    CCtmReverseLock release;
    EXPECT_FALSE(tm.IsHeldByCurrentThread());
    EXPECT_EQ(tm.HoldDepth(), 0);
    ASSERT_EQ(otherDone.Wait(kDeadlineMs), 0) << "the other thread never got the hold";
  }
  EXPECT_EQ(tm.HoldDepth(), 2);
  EXPECT_TRUE(tm.IsHeldByCurrentThread());
  other.join();
  EXPECT_EQ(otherDepth.load(), 1);
  EXPECT_TRUE(otherHeld.load());
}

TEST(TaskHold, ReleaseAllAndReacquireWithoutHoldAreHarmless) {
  CTaskManager& tm = CTaskManager::Instance();
  // ReleaseAll returns the depth it gave up, and Reacquire(0) takes that value back without
  // acquiring anything.
  EXPECT_EQ(tm.ReleaseAll(), 0);
  tm.Reacquire(0);
  EXPECT_FALSE(tm.IsHeldByCurrentThread());
  {
    CCtmReverseLock release;
    EXPECT_EQ(tm.HoldDepth(), 0);
  }
  EXPECT_EQ(tm.HoldDepth(), 0);
  CtmYield();  // no hold: only yields
  EXPECT_EQ(tm.HoldDepth(), 0);
}

TEST(TaskHold, UnlockWithoutHoldThrows) {
  CTaskManager& tm = CTaskManager::Instance();
  EXPECT_THROW(tm.Unlock(), CKelLogicError);

  CTaskHold hold;
  std::atomic<bool> threw{false};
  std::thread other([&] {
    // The exception must be caught on this thread, because one that escapes a thread function ends
    // the process.
    try {
      tm.Unlock();  // not the owner
    } catch (const CKelLogicError&) {
      threw = true;
    }
  });
  other.join();
  EXPECT_TRUE(threw.load());
  // The rejected call must not have lowered the owner's depth.
  EXPECT_EQ(tm.HoldDepth(), 1);
}

TEST(TaskHold, CtmYieldHandsTheHoldToAWaitingThread) {
  CTaskManager& tm = CTaskManager::Instance();
  CTaskHold outer;
  CTaskHold inner;

  std::atomic<bool> ran{false};
  std::thread other([&] {
    CTaskHold hold;
    ran = true;
  });
  // The yield has someone to hand over to only once the other thread is queued, so the test waits
  // for that.
  ASSERT_TRUE(WaitUntil([&] { return tm.WaiterCount() == 1; }));
  EXPECT_FALSE(ran.load());

  CtmYield();
  // Checked before the join, so the thread can only have run during the yield itself.
  EXPECT_TRUE(ran.load()) << "one yield must let the waiting thread run";
  EXPECT_EQ(tm.HoldDepth(), 2);
  other.join();
}

TEST(TaskHold, ManyThreadsTakingAndYieldingKeepExclusiveOwnership) {
  CTaskManager& tm = CTaskManager::Instance();
  int shared = 0;  // guarded by the hold only
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        CTaskHold hold;
        // The counter exceeds one only if two threads are inside together. It drops back before
        // the yield, since another thread may rightly enter then.
        if (++inside != 1) overlap = true;
        ++shared;
        --inside;
        if (i % 10 == 0) CtmYield();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(overlap.load());
  // Four threads add 200 each. The counter is a plain integer, so broken exclusion could lose
  // additions.
  EXPECT_EQ(shared, 800);
  EXPECT_EQ(tm.WaiterCount(), 0);
}

TEST(ConditionalEvent, EarlySignalIsKeptUntilReset) {
  CConditionalEvent event;
  // Wait returns 0 once signalled and 1 on timeout, and a timeout of 0 merely polls.
  EXPECT_EQ(event.Wait(0), 1);
  event.Signal();
  EXPECT_EQ(event.Wait(0), 0);
  EXPECT_EQ(event.Wait(kDeadlineMs), 0);  // still signalled: a latch, not a pulse
  event.Reset();
  EXPECT_FALSE(event.IsSignalled());
  EXPECT_EQ(event.Wait(20), 1);
}

TEST(ConditionalEvent, SignalFromAnotherThreadWakesTheWaiter) {
  CConditionalEvent event;
  // The signal may come before the wait begins, and the test still passes because the event stays
  // set.
  std::thread signaller([&] { event.Signal(); });
  EXPECT_EQ(event.Wait(kDeadlineMs), 0);
  signaller.join();
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
  CMutex mutex;
  CLock first(mutex);
  {
    CLock again(mutex);  // same thread: no self-deadlock
  }
  bool otherGotIt = true;
  // TryLock has to be called from another thread, as the owner would succeed through recursion.
  std::thread other([&] {
    otherGotIt = mutex.TryLock();
    if (otherGotIt) mutex.Unlock();
  });
  other.join();
  EXPECT_FALSE(otherGotIt);
}
