// The host's interrupt ends the engine's wait at once: the replies still out are given up as on a time-out,
// with an error text of their own, and once the interrupt is cleared a wait runs its course again.
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "kelhost/HostInterrupt.h"

namespace kel {
namespace configurator {
namespace enginetest {
namespace {

using ::kel::framework::CHostInterrupt;
using Session = CExternalDeviceSession;

struct ClearedInterrupt {
  ~ClearedInterrupt() { CHostInterrupt::Clear(); }
};

TEST_F(EngineTest, AnInterruptEndsTheWaitAtOnceAndGivesTheReplyOutUp) {
  const ClearedInterrupt cleared;
  WatchManagerDrops();
  CReplyLog replies;
  Session* late = AddSession("late");
  // One request to the late session, awaited for up to a minute.
  const auto awaitLate = [&](CExternalDeviceCommandHelper& engine) {
    engine.m_waitTime = 60;
    engine.SendAsyncMessage(late, Custom(late, kLateCase), &replies.handler, nullptr);
    engine.Execute();
  };
  // From another thread while the engine waits, as the shell's signal thread does.
  std::thread interrupter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CHostInterrupt::Request();
  });
  {
    CExternalDeviceCommandHelper engine;
    awaitLate(engine);
    interrupter.join();
    EXPECT_FALSE(engine.m_isCompleted);
    EXPECT_EQ(engine.GetErrorText(), " interrupted");
    // The reply had not come: the wait did not run to it.
    EXPECT_EQ(late->GetCommandStatus(), Session::CMD_STATUS_PENDING);
    EXPECT_EQ(Count("CExternalDeviceCommandHelper::Execute: End"), 1u);
    // When it comes, the RPC manager drops it: this engine no longer hears of it.
    ASSERT_TRUE(WaitForManagerDrop());
    EXPECT_TRUE(replies.Sessions().empty());
  }

  // Cleared, a wait runs its course again.
  CHostInterrupt::Clear();
  CExternalDeviceCommandHelper next;
  awaitLate(next);
  EXPECT_TRUE(next.m_isCompleted);
  EXPECT_EQ(next.GetErrorText(), "");
  EXPECT_EQ(replies.Sessions(), (std::vector<std::string>{"late"}));
}

}  // namespace
}  // namespace enginetest
}  // namespace configurator
}  // namespace kel
