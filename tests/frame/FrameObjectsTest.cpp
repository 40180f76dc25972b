// Construction, defaults and accessors of the frame's classes, made through the host like any object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/ExternalDeviceCustomBaseCommand.h"
#include "commands/ExternalDeviceCustomNCommand.h"
#include "commands/ExternalDeviceGetAllPortsCommand.h"
#include "commands/ExternalDeviceLoadConfigCommand.h"
#include "commands/ExternalDevicePassFailCommand.h"
#include "commands/ExternalDeviceRunConfigCommand.h"
#include "commands/ExternalDeviceSessionConnectCommand.h"
#include "commands/ExternalDeviceSessionDisconnectCommand.h"
#include "kelhost/CowDataStore.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/PassFailCommand.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceOption.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceDummySession.h"
#include "sessions/ExternalDeviceSession.h"
#include "sessions/ExternalDummyDevice.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::CKelLogicError;
using ::kel::framework::CMetaClass;
using ::kel::framework::CMetaClassManager;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::PropId;

// Owns the root objects a test creates. Make records them and TearDown marks them for deletion,
// also when an ASSERT ended the test early. Objects made straight through
// CScriptableCreator::Create, as with the devices under a project below, are not recorded here.
class FrameObjectsTest : public ::testing::Test {
 protected:
  // gtest calls this before it destroys the fixture's members, so m_hold is still alive while the
  // objects are being marked.
  void TearDown() override {
    // Goes backwards through creation, so an object goes before those it was set up to refer to.
    // In the round-trip test the load command, which had been given the session's handle, is
    // marked before the session.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) (*it)->MarkDelete();
  }

  // Creates through the host's creator instead of with new, and hands a null result back
  // unchanged, so callers check the pointer before using it.
  template <typename T>
  T* Make(CScriptable* parent = nullptr) {
    T* obj = CScriptableCreator::CreateT<T>(parent);
    // TearDown dereferences each entry, so null must stay out of the list. An object with a parent
    // is left out too, and the caller gets the pointer without the fixture tracking it.
    if (obj != nullptr && parent == nullptr) m_objects.push_back(obj);
    return obj;
  }

  // Finds the id by the property's name in the meta-data, so a test that goes through here also
  // checks that the name is registered under the object's class.
  static PropId IdOf(const CScriptable& obj, const char* name) {
    const auto* p = obj.GetMetaClass().FindProperty(name);
    // A function that returns a value cannot use the ASSERT macros. The exception ends the test
    // instead, and gtest reports it as a failure with the missing name.
    if (p == nullptr) throw std::runtime_error(std::string("no property ") + name);
    return p->GetId();
  }

  // The typed setter's value is what the generic getter reads, and the other way round.
  template <typename T>
  void ExpectRoundTrip(CScriptable& obj, const char* name, const std::function<void(T)>& set,
                       const std::function<T()>& get, T first, T second) {
    // The checks below sit in a shared helper, so without the trace a failure would not tell which
    // property it belongs to.
    SCOPED_TRACE(name);
    // The first value should differ from the current one and the second from the first, or a
    // setter that does nothing would pass. Port goes from its default 23 to 22 and then to 65535.
    const PropId id = IdOf(obj, name);
    set(first);
    EXPECT_EQ(obj.Get<T>(id), first);
    // This time the write goes through the generic path and the read through the typed getter, so
    // the two paths must share one stored value.
    obj.Set(id, second);
    EXPECT_EQ(get(), second);
  }

  ::kel::framework::CTaskHold m_hold;
  // Raw pointers in order of creation; TearDown relies on that order and on no entry being null.
  std::vector<CScriptable*> m_objects;
};

TEST_F(FrameObjectsTest, GetMetaClassStaticGivesOneObjectRegisteredOnce) {
  const CMetaClass& first = CExternalDeviceSession::GetMetaClassStatic();
  const CMetaClass& second = CExternalDeviceSession::GetMetaClassStatic();
  // Addresses are compared, not contents: two equal but separate meta-classes would be a failure
  // here.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(CMetaClassManager::Instance().GetClass("ExternalDeviceSession"), &first);
  int registered = 0;
  // Each comparison adds 0 or 1. Walking the whole list shows a second registration, which the
  // lookup by name above could not, since it returns a single pointer.
  for (const CMetaClass* mc : CMetaClassManager::Instance().GetClasses()) registered += mc == &first;
  EXPECT_EQ(registered, 1);

  auto* session = Make<CExternalDeviceSession>();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(&session->GetMetaClass(), &first);
  EXPECT_FALSE(session->IsSingleton());
  // A derived class answers with its own meta-class.
  auto* dummy = Make<CExternalDeviceDummySession>();
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(&dummy->GetMetaClass(), &CExternalDeviceDummySession::GetMetaClassStatic());
  EXPECT_TRUE(dummy->IsTypeOf(CExternalDeviceSession::CLASS_ID));
}

TEST_F(FrameObjectsTest, AbstractClassesRefuseCreation) {
  // The meta-classes are held by reference, so the test calls Create on the registered objects
  // themselves and not on copies.
  const struct {
    const CMetaClass& mc;
    const char* text;
  } cases[] = {
      {CExternalDeviceCustomBaseCommand::GetMetaClassStatic(),
       "Trying to create an abstract class : CExternalDeviceCustomBaseCommand"},
      {CExternalDevicePassFailCommand::GetMetaClassStatic(),
       "Trying to create an abstract class : CExternalDevicePassFailCommand"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mc.GetName());
    try {
      // The result is dropped because returning at all is the failure: FAIL then leaves the whole
      // test, and the remaining cases do not run.
      c.mc.Create();
      FAIL() << "created an abstract class";
    } catch (const CKelLogicError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    try {
      // The second route goes by class id through the creator, and has to end in the same error
      // text as the direct call on the meta-class.
      CScriptableCreator::Create(c.mc.GetClassId());
      FAIL() << "created an abstract class";
    } catch (const CKelLogicError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST_F(FrameObjectsTest, DefaultStoresAreMergedAlongTheBaseChain) {
  const CMetaClass& custom1 = CExternalDeviceCustom1Command::GetMetaClassStatic();
  const auto* store = custom1.GetDefaultStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetOwner(), &custom1);
  ASSERT_NE(store->Find(CExternalDeviceCustomBaseCommand::PROP_WAIT_TIME), nullptr);
  EXPECT_EQ(store->Find(CExternalDeviceCustomBaseCommand::PROP_WAIT_TIME)->ToString(), "120");
  EXPECT_TRUE(store->Contains(CExternalDeviceCustomBaseCommand::PROP_ALIAS));
  EXPECT_TRUE(store->Contains(CExternalDeviceCustomBaseCommand::PROP_HANDLE_LIST));
  // The host's part of the chain too.
  EXPECT_TRUE(store->Contains(::kel::framework::CPassFailCommand::PROP_PASS_FAIL_STATE));
  EXPECT_TRUE(store->Contains(CScriptable::PROP_NAME));

  auto* custom = Make<CExternalDeviceCustom1Command>();
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetWaitTime(), 120u);
  EXPECT_EQ(custom->GetAlias(), "");
  EXPECT_EQ(custom->GetConstHandleList().Count(), 0u);

  // The disconnect command's meta-data default is 30; its OnInit replaces it with 180 on every new object.
  const auto* disconnectStore =
      CExternalDeviceSessionDisconnectCommand::GetMetaClassStatic().GetDefaultStore();
  ASSERT_NE(disconnectStore, nullptr);
  ASSERT_NE(disconnectStore->Find(CExternalDeviceSessionDisconnectCommand::PROP_WAIT_TIME), nullptr);
  EXPECT_EQ(disconnectStore->Find(CExternalDeviceSessionDisconnectCommand::PROP_WAIT_TIME)->ToString(), "30");
  EXPECT_EQ(Make<CExternalDeviceSessionConnectCommand>()->GetWaitTime(), 180u);

  auto* run = Make<CExternalDeviceRunConfigCommand>();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetExecutionMode(), CExternalDeviceRunConfigCommand::BLOCKING);
  EXPECT_EQ(run->GetApplication(), CExternalDeviceOption::EXDEVICE_VEXOR);
  EXPECT_EQ(run->GetWaitTime(), 0u);
  EXPECT_EQ(run->GetAsString(CExternalDeviceRunConfigCommand::PROP_EXECUTION_MODE), "BLOCKING");
}

TEST_F(FrameObjectsTest, AccessorsRoundTripThroughTheGenericStore) {
  auto* session = Make<CExternalDeviceSession>();
  ASSERT_NE(session, nullptr);
  // The defaults are read before the round trips, which overwrite the port and the session type.
  EXPECT_EQ(session->GetPort(), 23);
  EXPECT_EQ(session->GetSessionType(), CExternalDeviceSession::TELNET);
  EXPECT_EQ(session->GetSessionStatus(), CExternalDeviceSession::CLOSED);
  // True and then false, so each path has to move the flag in a different direction.
  ExpectRoundTrip<bool>(
      *session, "IsSimulated", [&](bool v) { session->SetIsSimulated(v); },
      [&] { return session->GetIsSimulated(); }, true, false);
  ExpectRoundTrip<uint8_t>(
      *session, "SessionType", [&](uint8_t v) { session->SetSessionType(v); },
      [&] { return session->GetSessionType(); }, CExternalDeviceSession::SSH, CExternalDeviceSession::VMWARE);
  // 65535 is the largest value a uint16_t holds; a detour through a signed 16-bit type would not
  // bring it back.
  ExpectRoundTrip<uint16_t>(
      *session, "Port", [&](uint16_t v) { session->SetPort(v); }, [&] { return session->GetPort(); }, 22,
      65535);
  // The second value is the empty string, which has to replace \"admin\" like any other value and
  // not be taken as a request to leave the name alone.
  ExpectRoundTrip<std::string>(
      *session, "UserName", [&](std::string v) { session->SetUserName(v); },
      [&] { return session->GetUserName(); }, "admin", "");
  // Depends on the SessionType round trip above, whose last write left VMWARE in the store.
  EXPECT_EQ(session->GetAsString(CExternalDeviceSession::PROP_SESSION_TYPE), "VMWARE");

  auto* connect = Make<CExternalDeviceSessionConnectCommand>();
  ASSERT_NE(connect, nullptr);
  // 4000000000 is above 2147483647, the largest signed 32-bit value, so the property has to stay
  // unsigned on both paths.
  ExpectRoundTrip<uint32_t>(
      *connect, "WaitTime", [&](uint32_t v) { connect->SetWaitTime(v); },
      [&] { return connect->GetWaitTime(); }, 1, 4000000000u);

  auto* load = Make<CExternalDeviceLoadConfigCommand>();
  ASSERT_NE(load, nullptr);
  // Uses the handle of the live session made above, then goes back to 0.
  ExpectRoundTrip<uint32_t>(
      *load, "Session", [&](uint32_t v) { load->SetSession(v); }, [&] { return load->GetSession(); },
      session->GetObjectHandle(), 0);

  auto* run = Make<CExternalDeviceRunConfigCommand>();
  ASSERT_NE(run, nullptr);
  // The first path has a folder and a blank in it, the second is a bare name; both must come back
  // character for character.
  ExpectRoundTrip<std::string>(
      *run, "InputFileName", [&](std::string v) { run->SetInputFileName(v); },
      [&] { return run->GetInputFileName(); }, "/tmp/a b/ping.vxtc", "ping.vxtc");
}

TEST_F(FrameObjectsTest, CollectionAccessorsAreBoundToTheirObject) {
  auto* connect = Make<CExternalDeviceSessionConnectCommand>();
  ASSERT_NE(connect, nullptr);
  const PropId handles = IdOf(*connect, "HandleList");
  // Filled through the typed accessor and read through the generic one, with the order of the
  // items kept: 7, then 9.
  connect->GetHandleList().Add(7);
  connect->GetHandleList().Add(9);
  EXPECT_EQ(connect->GetCollection<uint32_t>(handles).GetItems(), (std::vector<uint32_t>{7, 9}));
  // Equal contents would not be enough. Both accessors must return the very same collection, or a
  // change made through one could be missed by the other.
  EXPECT_EQ(&connect->GetConstHandleList(), &connect->GetCollection<uint32_t>(handles));
  // The const reference selects the const overload of GetHandleList, which has to lead to the same
  // collection as the explicitly const accessor.
  const auto& constConnect = *connect;
  EXPECT_EQ(&constConnect.GetHandleList(), &connect->GetConstHandleList());
  EXPECT_EQ(connect->GetHandleList().GetOwner(), connect);

  auto* ports = Make<CExternalDeviceGetAllPortsCommand>();
  ASSERT_NE(ports, nullptr);
  const PropId names = IdOf(*ports, "PortNameList");
  // The other direction: a whole vector is written generically and then read through the typed
  // accessor.
  ports->Set(names, std::vector<std::string>{"eth0", "eth1"});
  EXPECT_EQ(ports->GetConstPortNameList().GetItems(), (std::vector<std::string>{"eth0", "eth1"}));
  ports->GetPortStatusList().Add("up");
  EXPECT_EQ(ports->GetCollection<std::string>(IdOf(*ports, "PortStatusList")).GetItems(),
            (std::vector<std::string>{"up"}));
  EXPECT_EQ(ports->GetPortStatusList().GetOwner(), ports);
}

TEST_F(FrameObjectsTest, HostMakesTheMandatoryChildren) {
  auto* project = Make<::kel::framework::CProject>();
  ASSERT_NE(project, nullptr);
  // Nothing was added to the project by the test, so the one option object must come from the
  // project's own creation.
  EXPECT_EQ(project->GetObjects(CExternalDeviceOption::CLASS_ID).size(), 1u);

  // Created by class id with the project as parent, so the result is used through the base type
  // and children are looked up by class id.
  auto* device = CScriptableCreator::Create(::kel::core::CExternalDevice::CLASS_ID, project);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetObjects(CExternalDeviceAssistant::CLASS_ID).size(), 1u);
  // A plain external device starts without a session, in contrast to the dummy device below, which
  // brings one along.
  EXPECT_EQ(device->GetObjects(CExternalDeviceSession::CLASS_ID).size(), 0u);

  auto* dummy = CScriptableCreator::Create(CExternalDummyDevice::CLASS_ID, project);
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(dummy->GetObjects(CExternalDeviceAssistant::CLASS_ID).size(), 1u);
  // The lookup uses the base class id and still finds the dummy session, so GetObjects accepts
  // derived classes too.
  const auto sessions = dummy->GetObjects(CExternalDeviceSession::CLASS_ID);
  // Fatal, because the next line indexes the first element.
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(&sessions[0]->GetMetaClass(), &CExternalDeviceDummySession::GetMetaClassStatic());
}

}  // namespace
}  // namespace configurator
}  // namespace kel
