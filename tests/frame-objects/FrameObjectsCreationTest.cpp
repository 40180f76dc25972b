// Objects of the observer, library and result classes made through the host: their classes, their
// mandatory places under devices and sessions, and their typed accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceAddNewTypeCommand.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceDeleteTypeCommand.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceSyncMapCommand.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "observers/EDCObjectObserver.h"
#include "observers/EDCPollingObject.h"
#include "observers/EDCPortStatsNotification.h"
#include "observers/EDCPortStatsObject.h"
#include "observers/EDCPortStatusNotification.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"
#include "results/ExternalDeviceCustomNCommandResults.h"
#include "results/ExternalDeviceCustomPollingCommandResults.h"
#include "results/ExternalDevicePortResults.h"
#include "results/ExternalDeviceRunConfigCommandResults.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareNicResults.h"
#include "results/ExternalDeviceVmwareResults.h"
#include "sessions/ExternalDeviceDummySession.h"
#include "sessions/ExternalDeviceSession.h"
#include "sessions/ExternalDummyDevice.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::core::CExternalDevice;
using ::kel::framework::CKelLogicError;
using ::kel::framework::ClassId;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::CTaskHold;
using ::kel::framework::PropId;

// Checks the C++ type by cast and the run-time class by the address of its meta class, so an
// object made as a base or sibling class is caught even if the cast would succeed. A failed ASSERT
// leaves only this function, and the caller goes on with its next type.
template <typename T>
void ExpectCreatedAs(CScriptable* obj) {
  ASSERT_NE(obj, nullptr) << T::GetMetaClassStatic().GetName();
  EXPECT_NE(dynamic_cast<T*>(obj), nullptr) << obj->GetMetaClass().GetName();
  EXPECT_EQ(&obj->GetMetaClass(), &T::GetMetaClassStatic());
  EXPECT_EQ(obj->GetClassId(), T::CLASS_ID);
  EXPECT_FALSE(obj->IsSingleton());
}

// Holds the task hold, as every caller of the model does, and deletes what a test made.
class FrameObjects : public ::testing::Test {
 protected:
  // Deletes in reverse order of creation. m_hold is released only after this body has run, so the
  // deletions still happen under the task hold.
  ~FrameObjects() override {
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
      // Objects are looked up by handle because a test may already have deleted one; a stored
      // pointer would then dangle, while the lookup gives null and the entry is skipped.
      CScriptable* obj = ::kel::framework::CHandleRegistry::FindObject(*it);
      if (obj != nullptr) obj->MarkDelete();
    }
  }

  // Records only objects made without a parent. One made under a parent is not in the list, so the
  // destructor never marks it directly.
  template <typename T>
  T* Make(CScriptable* parent = nullptr) {
    T* obj = CScriptableCreator::CreateT<T>(parent);
    if (obj != nullptr && parent == nullptr) m_made.push_back(obj->GetObjectHandle());
    return obj;
  }
  // The same for a class known only at run time; the result is the base type, so callers cast or
  // ask the meta class.
  CScriptable* Make(ClassId id, CScriptable* parent = nullptr) {
    CScriptable* obj = CScriptableCreator::Create(id, parent);
    if (obj != nullptr && parent == nullptr) m_made.push_back(obj->GetObjectHandle());
    return obj;
  }

  // The fold over the comma operator handles the types one after another, from left to right. Each
  // object is made without a parent and so is deleted by the fixture.
  template <typename... T>
  void ExpectEachCreatable() {
    (ExpectCreatedAs<T>(Make(T::CLASS_ID)), ...);
  }

  // As a member it is taken before the test body starts and given back after the destructor body,
  // which covers every use of the model in a test.
  CTaskHold m_hold;
  std::vector<::kel::framework::StcHandle> m_made;
};

// Made by class id, as the sequencer and the project loader make them.
TEST_F(FrameObjects, EveryConcreteClassIsMadeAsItsOwnClass) {
  // A new concrete class in these groups belongs in this list; the abstract bases are left out
  // because creating them throws, as the next test checks.
  ExpectEachCreatable<CEDCPortStatsNotification, CEDCPortStatsObject, CEDCPortStatusNotification,
                      CEDCPollingObject, CExternalDeviceCommandAliasConfig, CExternalDeviceTypeConfig,
                      CExternalDeviceCommandConfig, CExternalDeviceSaveCommandMappingCommand,
                      CExternalDeviceSyncMapCommand, CExternalDeviceAddNewTypeCommand,
                      CExternalDeviceDeleteTypeCommand, CExternalDeviceRunConfigCommandResults,
                      CExternalDeviceCustom1CommandResults, CExternalDeviceCustom2CommandResults,
                      CExternalDeviceCustom3CommandResults, CExternalDeviceCustom4CommandResults,
                      CExternalDeviceCustom5CommandResults, CExternalDeviceCustom6CommandResults,
                      CExternalDeviceCustom7CommandResults, CExternalDeviceCustom8CommandResults,
                      CExternalDeviceCustom9CommandResults, CExternalDeviceCustom10CommandResults,
                      CExternalDeviceCustomPollingCommandResults, CExternalDevicePortResults,
                      CExternalDeviceVmwareResults, CExternalDeviceVmwareCpuResults,
                      CExternalDeviceVmwareNicResults>();
}

// Creation is tried both directly on the meta class and by class id through the creator, and both
// must give the same message.
TEST_F(FrameObjects, AbstractClassesRefuseCreationWithTheirName) {
  struct Case {
    // A reference, because the calls must go to the class's own meta object and not to a copy.
    const ::kel::framework::CMetaClass& meta;
    const char* text;
  };
  const Case cases[] = {
      {CEDCObjectObserver::GetMetaClassStatic(), "Trying to create an abstract class : CEDCObjectObserver"},
      {CExternalDeviceCustomCommandBaseResults::GetMetaClassStatic(),
       "Trying to create an abstract class : CExternalDeviceCustomCommandBaseResults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meta.GetName());
    // If nothing is thrown, ADD_FAILURE records it without ending the test, so the other route and
    // the remaining cases are still tried. An exception of a type other than CKelLogicError is not
    // caught here and fails the test.
    try {
      c.meta.Create();
      ADD_FAILURE() << "created";
    } catch (const CKelLogicError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    try {
      CScriptableCreator::Create(c.meta.GetClassId());
      ADD_FAILURE() << "created through the host";
    } catch (const CKelLogicError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Mandatory children

template <typename T>
std::vector<T*> ChildrenOf(const CScriptable& parent) {
  // Entries keep the order of GetObjects. A child that fails the cast stays in the list as null,
  // so the size still counts it and callers must check an entry before using it.
  std::vector<T*> out;
  for (CScriptable* child : parent.GetObjects(T::CLASS_ID)) out.push_back(dynamic_cast<T*>(child));
  return out;
}

// Demands exactly one observer, so a missing and a doubled one both fail. The status is read
// through the typed getter and as text, which ties the enumeration value to its name.
template <typename T>
void ExpectOneStoppedObserver(const CScriptable& parent) {
  const std::vector<T*> found = ChildrenOf<T>(parent);
  ASSERT_EQ(found.size(), 1u) << T::GetMetaClassStatic().GetName();
  ASSERT_NE(found[0], nullptr);
  EXPECT_EQ(found[0]->GetParent(), &parent);
  EXPECT_EQ(found[0]->GetStatus(), CEDCObjectObserver::STOPPED);
  EXPECT_EQ(found[0]->GetAsString(CEDCObjectObserver::PROP_STATUS), "STOPPED");
}

// The test adds no observers itself: making the device must bring them along, for the dummy class
// as well as for the real one.
TEST_F(FrameObjects, DevicesGetThePortStatsAndPollingObservers) {
  for (ClassId deviceClass : {CExternalDevice::CLASS_ID, CExternalDummyDevice::CLASS_ID}) {
    CScriptable* device = Make(deviceClass);
    ASSERT_NE(device, nullptr);
    SCOPED_TRACE(device->GetMetaClass().GetName());
    ExpectOneStoppedObserver<CEDCPortStatsObject>(*device);
    ExpectOneStoppedObserver<CEDCPollingObject>(*device);
    // Session observers belong to sessions only.
    EXPECT_TRUE(ChildrenOf<CEDCPortStatsNotification>(*device).empty());
    EXPECT_TRUE(ChildrenOf<CEDCPortStatusNotification>(*device).empty());
  }
}

// Both session classes are made under the same device, one after the other, and each is deleted
// before the next is made.
TEST_F(FrameObjects, SessionsGetTheTwoNotificationObservers) {
  CScriptable* device = Make(CExternalDevice::CLASS_ID);
  ASSERT_NE(device, nullptr);
  for (ClassId sessionClass : {CExternalDeviceSession::CLASS_ID, CExternalDeviceDummySession::CLASS_ID}) {
    CScriptable* session = CScriptableCreator::Create(sessionClass, device);
    ASSERT_NE(session, nullptr);
    SCOPED_TRACE(session->GetMetaClass().GetName());
    ExpectOneStoppedObserver<CEDCPortStatsNotification>(*session);
    ExpectOneStoppedObserver<CEDCPortStatusNotification>(*session);
    // The port statistics object belongs to the device, so a session must not get one of its own.
    EXPECT_TRUE(ChildrenOf<CEDCPortStatsObject>(*session).empty());
    EXPECT_TRUE(session->MarkDelete());
  }
  // The device's own observers are not duplicated by its session.
  EXPECT_EQ(ChildrenOf<CEDCPortStatsObject>(*device).size(), 1u);
}

// A result is linked to its owner twice: as a child by being created under it, and as a result
// child by the AddObject call. Lookups through either relation must find the same object.
TEST_F(FrameObjects, ResultsHangUnderTheirOwnersAsChildrenAndResultChildren) {
  auto* device = Make<CExternalDevice>();
  ASSERT_NE(device, nullptr);
  // The two lists run in parallel, names first and states second, so one entry in each yields the
  // single port used below.
  device->SetPortsInfo({"eth0"}, {"up"});
  ASSERT_EQ(device->GetPorts().size(), 1u);
  CScriptable* port = device->GetPorts()[0];

  auto* results = CScriptableCreator::CreateT<CExternalDevicePortResults>(port);
  ASSERT_NE(results, nullptr);
  // True means the second relation was added although the two objects are already linked as parent
  // and child.
  EXPECT_TRUE(port->AddObject(results, ::kel::framework::ResultChild));
  EXPECT_EQ(port->GetObject(CExternalDevicePortResults::CLASS_ID), results);
  EXPECT_EQ(port->GetObject(CExternalDevicePortResults::CLASS_ID, ::kel::framework::ResultChild), results);

  auto* session = CScriptableCreator::CreateT<CExternalDeviceSession>(device);
  ASSERT_NE(session, nullptr);
  auto* polling = CScriptableCreator::CreateT<CExternalDeviceCustomPollingCommandResults>(session);
  ASSERT_NE(polling, nullptr);
  // The object is added as the concrete polling class, but the lookup below asks for the abstract
  // base and must still find it.
  EXPECT_TRUE(session->AddObject(polling, ::kel::framework::ResultChild));
  // Found through the base class the session's result relation names.
  EXPECT_EQ(
      session->GetObject(CExternalDeviceCustomCommandBaseResults::CLASS_ID, ::kel::framework::ResultChild),
      polling);
}

// ---------------------------------------------------------------------------------------------------------
// Accessors

TEST_F(FrameObjects, FreshResultsHoldTheirDefaults) {
  // The timestamp is text and starts as "0", not as an empty string, while the counters and rates
  // start as the number 0.
  auto* port = Make<CExternalDevicePortResults>();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->GetTimestamp(), "0");
  EXPECT_EQ(port->GetTotalTxCount(), 0);
  EXPECT_EQ(port->GetTotalRxCount(), 0);
  EXPECT_EQ(port->GetTotalTxRate(), 0);
  EXPECT_EQ(port->GetTotalRxRate(), 0);

  // The first column is numeric and the tenth is text, so their defaults differ: 0.0 against an
  // empty string.
  auto* custom = Make<CExternalDeviceCustom5CommandResults>();
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetTimestamp(), "0");
  EXPECT_EQ(custom->GetColumn1(), 0.0);
  EXPECT_EQ(custom->GetColumn10(), "");
}

// Values at the ends of each range are used because a wrong storage type would cut or change them,
// where a small number would come back intact.
TEST_F(FrameObjects, ScalarAccessorsRoundTripEachType) {
  // u8 with an enumeration, bool, u64, string.
  auto* config = Make<CExternalDeviceCommandConfig>();
  ASSERT_NE(config, nullptr);
  // An enumeration reads back as its value through the getter and as its name through GetAsString,
  // so CUSTOM10 is checked both ways.
  config->SetCommand(CExternalDeviceOption::CUSTOM10);
  config->SetSessionType(CExternalDeviceSession::SSH);
  config->SetHasFixedTestCase(true);
  config->SetTestCaseFileName("/data/Templates/ping test.vxtc");
  // The largest 64-bit value would not survive a detour through a signed type or a double.
  config->SetLastWriteTime(std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(config->GetCommand(), CExternalDeviceOption::CUSTOM10);
  EXPECT_EQ(config->GetAsString(CExternalDeviceCommandConfig::PROP_COMMAND), "CUSTOM10");
  EXPECT_EQ(config->GetSessionType(), CExternalDeviceSession::SSH);
  EXPECT_EQ(config->GetAsString(CExternalDeviceCommandConfig::PROP_SESSION_TYPE), "SSH");
  EXPECT_TRUE(config->GetHasFixedTestCase());
  EXPECT_EQ(config->GetTestCaseFileName(), "/data/Templates/ping test.vxtc");
  EXPECT_EQ(config->GetLastWriteTime(), std::numeric_limits<uint64_t>::max());

  // s64 keeps its sign.
  auto* port = Make<CExternalDevicePortResults>();
  ASSERT_NE(port, nullptr);
  port->SetTotalTxCount(std::numeric_limits<int64_t>::min());
  port->SetTotalRxRate(-1);
  port->SetTimestamp("2010-07-12 14:03:09");
  EXPECT_EQ(port->GetTotalTxCount(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(port->GetTotalRxRate(), -1);
  EXPECT_EQ(port->GetTimestamp(), "2010-07-12 14:03:09");

  // u16, double.
  auto* vm = Make<CExternalDeviceVmwareResults>();
  ASSERT_NE(vm, nullptr);
  vm->SetCpuCount(std::numeric_limits<uint16_t>::max());
  // Both fractions are exact in binary, and the negative percentage shows that the setter stores
  // what it is given without limiting it to a range.
  vm->SetAvgCpuPercentageUsage(12.5);
  vm->SetMemoryPercentUsage(-0.25);
  EXPECT_EQ(vm->GetCpuCount(), std::numeric_limits<uint16_t>::max());
  EXPECT_DOUBLE_EQ(vm->GetAvgCpuPercentageUsage(), 12.5);
  EXPECT_DOUBLE_EQ(vm->GetMemoryPercentUsage(), -0.25);

  // Each accessor reaches its own property: no two share an id.
  auto* custom = Make<CExternalDeviceCustom1CommandResults>();
  ASSERT_NE(custom, nullptr);
  // Each column gets its own number, and all are written before the first is read. If two
  // accessors shared a property, the later write would show up in the earlier column.
  custom->SetColumn1(1);
  custom->SetColumn2(2);
  custom->SetColumn3(3);
  custom->SetColumn4(4);
  custom->SetColumn5(5);
  custom->SetColumn6("6");
  custom->SetColumn7("7");
  custom->SetColumn8("8");
  custom->SetColumn9("9");
  // The leading zeros show that this column is kept as text; a number would come back as 7.
  custom->SetColumn10("007");
  EXPECT_EQ(custom->GetColumn1(), 1.0);
  EXPECT_EQ(custom->GetColumn2(), 2.0);
  EXPECT_EQ(custom->GetColumn3(), 3.0);
  EXPECT_EQ(custom->GetColumn4(), 4.0);
  EXPECT_EQ(custom->GetColumn5(), 5.0);
  EXPECT_EQ(custom->GetColumn6(), "6");
  EXPECT_EQ(custom->GetColumn7(), "7");
  EXPECT_EQ(custom->GetColumn8(), "8");
  EXPECT_EQ(custom->GetColumn9(), "9");
  EXPECT_EQ(custom->GetColumn10(), "007");
  // The column properties have consecutive ids, so PROP_COLUMN1 + 4 is the fifth column and must
  // give 5.0. Code that counts up from the first id depends on this order.
  EXPECT_EQ(custom->Get<double>(CExternalDeviceCustomCommandBaseResults::PROP_COLUMN1 + 4), 5.0);

  auto* del = Make<CExternalDeviceDeleteTypeCommand>();
  ASSERT_NE(del, nullptr);
  del->SetExternalDeviceType("Router");
  EXPECT_EQ(del->GetExternalDeviceType(), "Router");

  auto* alias = Make<CExternalDeviceCommandAliasConfig>();
  ASSERT_NE(alias, nullptr);
  alias->SetCommandType(CExternalDeviceOption::CUSTOM3);
  alias->SetAlias("show version");
  EXPECT_EQ(alias->GetCommandType(), CExternalDeviceOption::CUSTOM3);
  EXPECT_EQ(alias->GetAlias(), "show version");

  auto* observer = Make<CEDCPollingObject>();
  ASSERT_NE(observer, nullptr);
  observer->SetStatus(CEDCObjectObserver::RUNNING);
  EXPECT_EQ(observer->GetStatus(), CEDCObjectObserver::RUNNING);
  EXPECT_EQ(observer->GetAsString(CEDCObjectObserver::PROP_STATUS), "RUNNING");
}

// Clear resets the measured values but keeps the id that tells which CPU or NIC the object stands
// for: the CPU goes from id 3 with 900 used to id 3 with 0.
TEST_F(FrameObjects, VmwareIdsSurviveAClearOfTheResults) {
  auto* cpu = Make<CExternalDeviceVmwareCpuResults>();
  auto* nic = Make<CExternalDeviceVmwareNicResults>();
  ASSERT_NE(cpu, nullptr);
  ASSERT_NE(nic, nullptr);
  cpu->SetCpuId(3);
  cpu->SetTotalUsedCpuTime(900);
  nic->SetNicId(std::numeric_limits<uint64_t>::max());
  nic->SetAvgTxRate(42);
  cpu->Clear();
  nic->Clear();
  EXPECT_EQ(cpu->GetCpuId(), 3u);
  EXPECT_EQ(cpu->GetTotalUsedCpuTime(), 0u);
  EXPECT_EQ(nic->GetNicId(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(nic->GetAvgTxRate(), 0u);
}

// Keeps the id of each reported change in order of arrival, so a test can check both how many
// reports came and for which property. The delegate points at this object, which must therefore
// outlive the registration.
struct ChangeCounter {
  void OnChange(CScriptable*, PropId id) { ids.push_back(id); }
  std::vector<PropId> ids;
};

TEST_F(FrameObjects, CollectionsAreBoundToTheirObject) {
  auto* type = Make<CExternalDeviceTypeConfig>();
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->GetConstSessionProfileRef().IsEmpty());
  EXPECT_TRUE(type->GetConstSessionProfileRefLastWriteTime().IsEmpty());

  ChangeCounter counter;
  type->RegisterPropertyChangeDelegate(
      CExternalDeviceTypeConfig::PROP_SESSION_PROFILE_REF,
      ::kel::framework::PropertyChangeDelegate(&counter, &ChangeCounter::OnChange));
  counter.ids.clear();  // the registration itself reports once

  // The non-const getter hands out the collection bound to its object, so an Add through it
  // reports a change of the owner's property.
  type->GetSessionProfileRef().Add("project://common_telnet_.vxsp");
  type->GetSessionProfileRef().Add("project://common_ssh_.vxsp");
  // This list is a different property. The two Adds above are reported, this one is not, and the
  // counter stays at two entries.
  type->GetSessionProfileRefLastWriteTime().Add(1278943389u);
  EXPECT_EQ(counter.ids, std::vector<PropId>(2, CExternalDeviceTypeConfig::PROP_SESSION_PROFILE_REF));

  // Every form of the getter shows the same stored collection.
  const CExternalDeviceTypeConfig& constType = *type;
  // Comparing addresses proves that the getters return the stored collection itself and not copies
  // with equal contents.
  EXPECT_EQ(&constType.GetSessionProfileRef(), &type->GetConstSessionProfileRef());
  EXPECT_EQ(type->GetConstSessionProfileRef().Count(), 2u);
  EXPECT_EQ(type->GetConstSessionProfileRef().GetAt(1), "project://common_ssh_.vxsp");
  // As text, the items are joined by a comma without a space, in the order they were added.
  EXPECT_EQ(type->GetAsString(CExternalDeviceTypeConfig::PROP_SESSION_PROFILE_REF),
            "project://common_telnet_.vxsp,project://common_ssh_.vxsp");
  EXPECT_EQ(type->GetConstSessionProfileRefLastWriteTime().GetItems(), std::vector<uint64_t>{1278943389u});
  // Valid indexes run from 0 to Count() - 1, so with two items index 2 throws.
  EXPECT_THROW(type->GetConstSessionProfileRef().GetAt(2), CKelLogicError);

  // Clearing two items is reported once for the whole list, not per item: the counter goes from 2
  // to 3.
  type->GetSessionProfileRef().Clear();
  EXPECT_EQ(type->GetConstSessionProfileRef().Count(), 0u);
  EXPECT_EQ(counter.ids.size(), 3u);
  // The counter is a local of this test, while the type object lives until the fixture's
  // destructor. The delegate has to be removed first, or a later change would call into a
  // destroyed counter. It is named by a newly built delegate with the same object and method.
  type->UnregisterPropertyChangeDelegate(
      CExternalDeviceTypeConfig::PROP_SESSION_PROFILE_REF,
      ::kel::framework::PropertyChangeDelegate(&counter, &ChangeCounter::OnChange));

  // The command's input list is its own, not shared with other objects of the class.
  auto* add1 = Make<CExternalDeviceAddNewTypeCommand>();
  auto* add2 = Make<CExternalDeviceAddNewTypeCommand>();
  ASSERT_NE(add1, nullptr);
  ASSERT_NE(add2, nullptr);
  // Only the first command is filled; the second stays untouched, and its empty list and type show
  // that nothing is shared.
  add1->GetSessionProfileRef().Add("a.vxsp");
  add1->SetExternalDeviceType("Router");
  add1->SetInheritFrom("Switch");
  EXPECT_EQ(add1->GetConstSessionProfileRef().Count(), 1u);
  EXPECT_EQ(add2->GetConstSessionProfileRef().Count(), 0u);
  EXPECT_EQ(add1->GetExternalDeviceType(), "Router");
  EXPECT_EQ(add1->GetInheritFrom(), "Switch");
  EXPECT_EQ(add2->GetExternalDeviceType(), "");
}

}  // namespace
}  // namespace configurator
}  // namespace kel
