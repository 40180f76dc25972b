// The host's interrupt: it ends every interruptible wait at once, from any thread, also one begun after it
// was set, until it is cleared; plain waits and signalled events are not affected. The host's wait
// command is one of those waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kelhost/ConditionalEvent.h"
#include "kelhost/ConvertToType.h"
#include "kelhost/HostInterrupt.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "kelhost/WaitCommand.h"
#include "support/Wait.h"

using namespace kel::framework;

namespace {

// Far longer than any of these tests may take: a wait that runs into it has not been interrupted.
constexpr uint32_t kLongMs = 60000;

class HostInterruptTest : public ::testing::Test {
 protected:
  void TearDown() override { CHostInterrupt::Clear(); }
};

TEST_F(HostInterruptTest, ARequestWakesEveryWaiterAtOnce) {
  constexpr int kWaiters = 8;
  std::vector<CConditionalEvent> events(kWaiters);
  std::vector<int> results(kWaiters, -1);
  std::atomic<int> started{0};
  std::vector<std::thread> waiters;
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < kWaiters; ++i)
    waiters.emplace_back([&, i] {
      ++started;
      results[i] = events[i].WaitInterruptible(kLongMs);
    });
  ASSERT_TRUE(edc_test_support::WaitUntil([&] { return started.load() == kWaiters; }));
  // Some may not sleep yet: they must see the request all the same.
  CHostInterrupt::Request();
  for (std::thread& t : waiters) t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(kLongMs / 2));
  for (int r : results) EXPECT_EQ(r, CConditionalEvent::kInterrupted);
  EXPECT_TRUE(CHostInterrupt::Requested());
}

TEST_F(HostInterruptTest, ItHoldsUntilClearedAndNeitherOutweighsASignalNorTouchesAPlainWait) {
  CConditionalEvent event;
  CHostInterrupt::Request();
  EXPECT_EQ(event.WaitInterruptible(kLongMs), CConditionalEvent::kInterrupted);  // set before: no wait
  EXPECT_EQ(event.Wait(20), CConditionalEvent::kTimedOut);
  event.Signal();
  EXPECT_EQ(event.WaitInterruptible(kLongMs), CConditionalEvent::kSignalled);  // what came in counts
  event.Reset();
  CHostInterrupt::Clear();
  EXPECT_FALSE(CHostInterrupt::Requested());
  EXPECT_EQ(event.WaitInterruptible(20), CConditionalEvent::kTimedOut);
  std::thread signaller([&] { event.Signal(); });
  EXPECT_EQ(event.WaitInterruptible(kLongMs), CConditionalEvent::kSignalled);
  signaller.join();
}

TEST_F(HostInterruptTest, TheWaitCommandEndsAndFailsSayingHowLongItWaited) {
  CTaskHold hold;
  auto* wait = ConvertToType<CWaitCommand>(CScriptableCreator::Create(CWaitCommand::CLASS_ID));
  ASSERT_NE(wait, nullptr);
  wait->SetWaitTime(kLongMs / 1000);
  std::thread interrupter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CHostInterrupt::Request();
  });
  EXPECT_FALSE(wait->Execute());
  {
    CCtmReverseLock release;
    interrupter.join();
  }
  EXPECT_TRUE(wait->IsFailed());
  const std::string error = wait->GetErrorText();
  EXPECT_EQ(error.rfind("interrupted after ", 0), 0u) << error;
  EXPECT_EQ(error.substr(error.size() - 10), " s of 60 s") << error;
  wait->MarkDelete();
}

}  // namespace
