// The session object: automatic names and the name registry, the one-session rule, the device-property
// delegate, the started state and its delegates, deletion and cloning.
#include <functional>
#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "kelhost/NotificationService.h"
#include "observers/EDCPortStatsNotification.h"
#include "observers/EDCPortStatusNotification.h"

namespace edc_sessions_test {
namespace {

using ::kel::configurator::CEDCObjectObserver;
using ::kel::configurator::CEDCPortStatsNotification;
using ::kel::configurator::CEDCPortStatusNotification;
using ::kel::configurator::EDC_PORT_CONFIG;
using ::kel::configurator::EDC_SESSION_STATE;
using ::kel::configurator::EdcSessionDelegate;

// Exercises the session object itself, mostly without the Device Vantor. Names come from a
// registry shared by the sessions: creating a session takes the next free automatic name, renaming
// swaps one entry for another, and deletion gives the name back. Changes on the parent device
// reach the session through a delegate and set its configuration or port flag, which an apply
// clears. Tests of those flags therefore apply first and make their change afterwards.
class SessionObject : public SessionFixture {};

// Takes the number from an automatic name by skipping the seven letters of "session", so
// "session12" gives 12. A wrong prefix is only reported, not stopped; std::stoi then throws if no
// number starts at that position.
int NameNumber(const std::string& name) {
  EXPECT_EQ(name.rfind("session", 0), 0u) << name;
  return std::stoi(name.substr(7));
}

// Each step acts on session slot `slot`; "#k" stands for "session" + (base + k), base being the number the
// first session of the test got.
TEST_F(SessionObject, NamingCases) {
  enum Action { CREATE, DELETE, RENAME };
  struct Step {
    Action action;
    int slot;
    std::string newName;   // RENAME: the name asked for
    std::string expected;  // the slot's name afterwards (not for DELETE)
    bool conflict;         // one conflict Error line
  };
  // The order carries the meaning, as each step builds on the registry the earlier ones left. With
  // a base of 5, the creates for slots 0 to 2 give session5, session6 and session7. Slot 2 then
  // takes session8 by hand, so the next create skips it and gets session9.
  const std::vector<Step> steps = {
      {CREATE, 0, "", "#0", false},
      {CREATE, 1, "", "#1", false},
      {DELETE, 0, "", "", false},
      {CREATE, 2, "", "#2", false},    // the freed #0 is not reused: the index only grows
      {RENAME, 2, "#3", "#3", false},  // a free name is taken
      {CREATE, 3, "", "#4", false},    // #3 is held, so automatic naming skips it
      {RENAME, 1, "#3", "#1", true},   // held by another session: reverted
      {RENAME, 1, "lab-a", "lab-a", false},
      {RENAME, 2, "#1", "#1", false},    // #1 left the registry with the
                                         // rename above
      {RENAME, 3, "lab-a", "#4", true},  // and lab-a can no longer be taken
      {RENAME, 3, "#3", "#3", false},    // #3 left with slot 2's rename
      {CREATE, 4, "", "#5", false},
  };

  // Set by the first step. It can't be a constant, because the index only grows and earlier tests
  // in the same process may have used up numbers.
  int base = 0;
  // Turns "#3" into "session8" when the base is 5; a name such as "lab-a" is returned unchanged.
  auto resolve = [&](const std::string& n) {
    return n[0] == '#' ? "session" + std::to_string(base + std::stoi(n.substr(1))) : n;
  };
  std::vector<CExternalDeviceSession*> slots(5, nullptr);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    // The conflict count below is per step, so lines from earlier steps have to go.
    m_log.Clear();
    switch (s.action) {
      case CREATE:
        slots[s.slot] = AddSession(AddDevice());
        ASSERT_NE(slots[s.slot], nullptr);
        // This must run before the name check further down, which resolves "#0" with the base. For
        // the first step that check therefore holds by construction.
        if (i == 0) base = NameNumber(slots[0]->GetName());
        break;
      case DELETE:
        ASSERT_TRUE(slots[s.slot]->MarkDelete());
        slots[s.slot] = nullptr;
        break;
      case RENAME:
        slots[s.slot]->SetName(resolve(s.newName));
        break;
    }
    if (s.action != DELETE) {
      EXPECT_EQ(slots[s.slot]->GetName(), resolve(s.expected));
    }
    // The message carries the name that was asked for, not the one the session falls back to. With
    // a base of 5, the refused rename of slot 1 logs session8 while the slot stays session6.
    const std::string conflictLine = resolve(s.newName) + " is conflict with other session's Name ";
    EXPECT_EQ(m_log.Count(conflictLine, "user.Device.configurator"), s.conflict ? 1u : 0u);
  }
}

TEST_F(SessionObject, AutomaticNameIsPublishedAndMarksTheConfiguration) {
  ::kel::framework::CNotificationService::Instance().ClearEvents();
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->GetName().rfind("session", 0), 0u);
  // A new session starts out as changed, which is what makes the first apply send its
  // configuration.
  EXPECT_TRUE(session->IsConfigChanged());
  // Creating a session may raise other events as well, so the loop looks for one that matches on
  // type, object and property instead of expecting a position.
  bool published = false;
  for (const auto& e : ::kel::framework::CNotificationService::Instance().GetEvents())
    published |= e.eventType == 2 && e.object == session && e.propertyId == CScriptable::PROP_NAME;
  EXPECT_TRUE(published);
}

TEST_F(SessionObject, SecondSessionUnderOneDeviceIsRefused) {
  CExternalDevice* device = AddDevice();
  device->SetName("dut-a");
  ASSERT_NE(AddSession(device), nullptr);
  // The refusal shows as a null result rather than an exception, so code that creates sessions has
  // to check the pointer.
  EXPECT_EQ(AddSession(device), nullptr);
  // The refused session must not stay behind among the device's children.
  EXPECT_EQ(device->GetObjects(CExternalDeviceSession::CLASS_ID).size(), 1u);
  EXPECT_TRUE(m_log.Contains("Create Session failed. There's already a session under dut-a",
                             "user.Device.configurator"));
}

TEST_F(SessionObject, EverySessionHasItsTwoNotificationChildren) {
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  const auto stats = session->GetObjects(CEDCPortStatsNotification::CLASS_ID);
  const auto status = session->GetObjects(CEDCPortStatusNotification::CLASS_ID);
  ASSERT_EQ(stats.size(), 1u);
  ASSERT_EQ(status.size(), 1u);
  // The notifications are created along with the session but stay idle; creation alone does not
  // start them.
  EXPECT_EQ(dynamic_cast<CEDCObjectObserver*>(stats[0])->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_EQ(dynamic_cast<CEDCObjectObserver*>(status[0])->GetStatus(), CEDCObjectObserver::STOPPED);
}

// The host reports each of the five watched device properties once at registration; those reports are
// absorbed, so only later changes count.
TEST_F(SessionObject, DeviceChangesAfterTheRegistrationReportsMarkWhatChanged) {
  CExternalDevice* device = AddDevice();
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  // Only the port flag can show that the reports were absorbed, as the automatic name has already
  // set the configuration flag.
  EXPECT_FALSE(session->IsPortsChanged());

  device->SetPortsInfo({"ge-0/0/1"}, {"UP"});
  EXPECT_TRUE(session->IsPortsChanged());

  struct Change {
    const char* what;
    // Stored as a function because it may run only after an apply has cleared both flags.
    std::function<void()> apply;
    bool config;
    bool ports;
  };
  // The entries run in order on the same device and session, and their effects add up: the port
  // set entry extends the single port from above to two. The last one expects neither flag, so
  // changing the simulated flag alone does not bring a new request.
  const std::vector<Change> changes = {
      {"device type", [&] { device->SetDeviceType("DemoDUT"); }, true, false},
      {"host", [&] { device->SetHostName("10.0.0.8"); }, true, false},
      {"privilege", [&] { device->SetEnablePrivilege(true); }, true, false},
      {"privileged password", [&] { device->SetPrivilegedPassword("enable-secret"); }, true, false},
      {"port set",
       [&] {
         device->SetPortsInfo({"ge-0/0/1", "ge-0/0/2"}, {});
       },
       false, true},
      {"session port", [&] { session->SetPort(2323); }, true, false},
      {"session user", [&] { session->SetUserName("admin"); }, true, false},
      {"session password", [&] { session->SetPassword("pw"); }, true, false},
      {"session type", [&] { session->SetSessionType(CExternalDeviceSession::SSH); }, true, false},
      {"simulated flag", [&] { session->SetIsSimulated(true); }, false, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // Clears what the previous entry marked. The assertions after it make sure that a flag seen
    // later comes from this entry's change.
    AssistantOf(device)->OnApply();
    ASSERT_FALSE(session->IsConfigChanged());
    ASSERT_FALSE(session->IsPortsChanged());
    c.apply();
    EXPECT_EQ(session->IsConfigChanged(), c.config);
    EXPECT_EQ(session->IsPortsChanged(), c.ports);
  }
}

// A session moved under another device still hears the device it was made under: only changes of its
// parent of the moment count.
TEST_F(SessionObject, OnlyItsOwnParentDeviceMarksTheSession) {
  CExternalDevice* first = AddDevice();
  CExternalDeviceSession* session = AddSession(first);
  ASSERT_NE(session, nullptr);
  CExternalDevice* second = AddDevice();
  // The session is moved, not recreated, so it keeps the registration made under the first device.
  ASSERT_TRUE(first->RemoveObject(session));
  ASSERT_TRUE(second->AddObject(session));
  ASSERT_EQ(session->GetParent(), second);
  // Applying through the new parent clears both flags, so a flag set later could only come from
  // the first device.
  AssistantOf(second)->OnApply();
  ASSERT_FALSE(session->IsConfigChanged());
  ASSERT_FALSE(session->IsPortsChanged());

  // One change for each flag: on the parent device a new host marks the configuration and a new
  // port set marks the ports.
  first->SetHostName("10.0.0.9");
  first->SetPortsInfo({"ge-0/0/9"}, {});
  EXPECT_FALSE(session->IsConfigChanged());
  EXPECT_FALSE(session->IsPortsChanged());
}

// A delegate receiver that counts its calls and can run an extra action on each; with onCall unset
// it only counts.
struct DelegateTarget {
  int calls = 0;
  std::function<void()> onCall;
  void Fire() {
    ++calls;
    if (onCall) onCall();
  }
  // Builds a new delegate on each call. Registering once only and unregistering both depend on two
  // delegates for the same target and method comparing as equal.
  EdcSessionDelegate Delegate() { return ::kel::framework::MakeDelegate(this, &DelegateTarget::Fire); }
};

TEST_F(SessionObject, StartedStateFiresStateDelegatesOnChangeOnly) {
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  DelegateTarget state, port, late;
  session->RegisterDelegate(EDC_SESSION_STATE, state.Delegate());
  session->RegisterDelegate(EDC_SESSION_STATE, state.Delegate());  // once only
  session->RegisterDelegate(EDC_PORT_CONFIG, port.Delegate());
  // A delegate may change the set while the set is being called.
  state.onCall = [&] { session->RegisterDelegate(EDC_SESSION_STATE, late.Delegate()); };

  EXPECT_FALSE(session->GetIsStarted());
  session->SetIsStartedState(true);
  EXPECT_TRUE(session->GetIsStarted());
  EXPECT_EQ(session->GetSessionStatus(), CExternalDeviceSession::OPENED);
  EXPECT_EQ(state.calls, 1);
  // A delegate added while the set is being called is not called in that same round; it joins from
  // the next change on.
  EXPECT_EQ(late.calls, 0);

  // Setting the state it already has fires nothing.
  session->SetIsStartedState(true);
  EXPECT_EQ(state.calls, 1);

  session->SetIsStartedState(false);
  EXPECT_EQ(session->GetSessionStatus(), CExternalDeviceSession::CLOSED);
  EXPECT_EQ(state.calls, 2);
  // The state target registers `late` again on each of its calls, but a delegate is held once
  // only, so this change calls it a single time.
  EXPECT_EQ(late.calls, 1);
  EXPECT_EQ(port.calls, 0);

  session->UnegisterDelegate(EDC_SESSION_STATE, state.Delegate());
  session->UnegisterDelegate(EDC_SESSION_STATE, state.Delegate());  // absent: nothing
  session->SetIsStartedState(true);
  EXPECT_EQ(state.calls, 2);
  // Removing the state target leaves `late` registered, so this change is its second call.
  EXPECT_EQ(late.calls, 2);
}

TEST_F(SessionObject, DeletingOnAnUnconnectedDeviceSendsNothingAndFreesTheName) {
  CExternalDeviceSession* first = AddSession(AddDevice());
  CExternalDeviceSession* second = AddSession(AddDevice());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const std::string freed = first->GetName();
  ASSERT_TRUE(first->MarkDelete());
  second->SetName(freed);
  // A name still held would have been reverted, as in NamingCases, so equality shows that deletion
  // released it.
  EXPECT_EQ(second->GetName(), freed);
  // Deletion does not open a connection just to report the session, as nothing was ever configured
  // on the other side.
  EXPECT_EQ(m_sim.connectionCount(), 0u);
  EXPECT_EQ(Count("Dut_1.DeleteSession"), 0u);
}

TEST_F(SessionObject, DeletingOnAConnectedDeviceTellsTheVantor) {
  CExternalDevice* device = AddDevice();
  CExternalDeviceSession* session = AddSession(device);
  ASSERT_NE(session, nullptr);
  ApplyProject();
  ASSERT_TRUE(device->IsConnected());
  // Read before the deletion, because the session pointer must not be used after MarkDelete.
  const uint32_t handle = session->GetObjectHandle();
  ASSERT_TRUE(session->MarkDelete());
  // The request may arrive after MarkDelete has returned, so the test waits for it. The twenty
  // seconds are a limit, not a delay.
  ASSERT_TRUE(m_sim.waitForRequest("Dut_1.DeleteSession", std::chrono::seconds(20)));
  const auto deletes = Received("Dut_1.DeleteSession");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].get_member_uint32(1, "SessionId"), handle);

  // The device no longer calls the deleted session when its properties change.
  device->SetPortsInfo({"ge-0/0/1"}, {});
  device->SetDeviceType("DemoDUT");
  EXPECT_EQ(device->GetObjects(CExternalDeviceSession::CLASS_ID).size(), 0u);
}

TEST_F(SessionObject, CloningIsRefused) {
  CExternalDeviceSession* session = AddSession(AddDevice());
  ASSERT_NE(session, nullptr);
  CExternalDevice* other = AddDevice();
  // Written out instead of using a throw macro so that the message can be compared; FAIL catches
  // the case where nothing is thrown.
  try {
    session->Clone(other);
    FAIL() << "cloned";
  } catch (const ::kel::framework::CKelRunTimeError& e) {
    EXPECT_EQ(std::string(e.what()), "Clone " + session->GetDebugName() + " failed.");
  }
  // A refused clone must leave nothing under the device it was meant for.
  EXPECT_EQ(other->GetObjects(CExternalDeviceSession::CLASS_ID).size(), 0u);
}

}  // namespace
}  // namespace edc_sessions_test
