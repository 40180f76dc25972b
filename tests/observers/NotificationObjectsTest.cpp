// The session's two notification objects: present with every session, stopped, and tracing only.
#include <gtest/gtest.h>

#include "ObserversFixture.h"
#include "kelhost/LogRecorder.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCPortStatsNotification.h"
#include "observers/EDCPortStatusNotification.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::CLogRecorder;

// Opens one session on the simulator and calls the methods of its notification objects directly,
// with null messages. The calls must leave a Begin and an End trace line, keep both objects
// STOPPED and send no statistics request. The fixture sets the content logger to Debug for these
// trace lines.
class NotificationObjects : public edc_observers_test::ObserversFixture {};

TEST_F(NotificationObjects, PortStatusObjectOnlyTraces) {
  CExternalDeviceSession* session = AddOpenSession("TypeA", {"p1"});
  ASSERT_NE(session, nullptr);
  // Counted first because ChildOf hands back a single child and would not show a duplicate.
  EXPECT_EQ(session->GetObjects(CEDCPortStatsNotification::CLASS_ID).size(), 1u);
  ASSERT_EQ(session->GetObjects(CEDCPortStatusNotification::CLASS_ID).size(), 1u);
  auto* status = ChildOf<CEDCPortStatusNotification>(session);
  auto* stats = ChildOf<CEDCPortStatsNotification>(session);
  ASSERT_NE(status, nullptr);
  ASSERT_NE(stats, nullptr);

  // Made after the session is open, so the exact counts of 1 are about the direct calls below.
  CLogRecorder log;
  EXPECT_TRUE(status->SendRegisterMsg());
  EXPECT_TRUE(status->SendUnregisterMsg());
  status->OnNotifyMsg(0, nullptr, nullptr);
  status->OnSessionStateModified();
  // The loop searches for the port status object's name, so this call is covered by the status and
  // request checks at the end.
  stats->OnNotifyMsg(0, nullptr, nullptr);
  const std::string name = status->GetName();
  for (const char* op : {"SendRegisterMsg", "SendUnregisterMsg", "OnNotifyMsg", "OnSessionStateModified"}) {
    SCOPED_TRACE(op);
    EXPECT_EQ(log.Count(name + "::" + op + ": Begin.", "content.Device.configurator"), 1u);
    EXPECT_EQ(log.Count(name + "::" + op + ": End.", "content.Device.configurator"), 1u);
  }
  EXPECT_EQ(status->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_EQ(stats->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_TRUE(sim.received(kel::configurator::kDutRequestPortStatsNotification).empty());
}

}  // namespace
}  // namespace configurator
}  // namespace kel
