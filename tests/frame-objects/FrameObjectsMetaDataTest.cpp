// The registered meta-data of the observer, library and result classes, checked against tables written
// from the data model: classes, properties, relations and class attributes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelhost/MetaClassManager.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/RelationManager.h"
#include "library/ExternalDeviceAddNewTypeCommand.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceDeleteTypeCommand.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceSyncMapCommand.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "observers/EDCObjectObserver.h"
#include "observers/EDCPollingObject.h"
#include "observers/EDCPortStatsNotification.h"
#include "observers/EDCPortStatsObject.h"
#include "observers/EDCPortStatusNotification.h"
#include "results/ExternalDeviceCustomCommandBaseResults.h"
#include "results/ExternalDevicePortResults.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareNicResults.h"
#include "results/ExternalDeviceVmwareResults.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::Attribute;
using ::kel::framework::CMetaClass;
using ::kel::framework::CMetaClassManager;
using ::kel::framework::CMetaProperty;
using ::kel::framework::CRelationManager;
using ::kel::framework::kUnboundedOccurs;
using ::kel::framework::RelationInfo;

// Short alias that keeps the table rows narrow. It carries meaning beyond the upper bound: the
// property test expects a default store entry to be a collection exactly when maxOccurs equals U.
constexpr uint32_t U = kUnboundedOccurs;

// "Name=value,Name=value" in attachment order.
std::string AttributeText(const std::vector<const Attribute*>& attributes) {
  // Stays empty when there are no attributes, which is why rows for classes and properties without
  // any hold "".
  std::string text;
  for (const Attribute* a : attributes) {
    // The separator goes in front of each entry except the first, so there is no trailing comma: A
    // with 1 and B with 2 become "A=1,B=2". Values are joined as they are, without escaping, so
    // the expected strings must be written the same way.
    if (!text.empty()) text += ",";
    text += a->GetName() + "=" + a->ToString();
  }
  return text;
}

// Looks up a class that the caller needs in order to go on. It returns a reference, so a missing
// class cannot be passed back as null, and the fatal ASSERT macros work only in functions
// returning void. The exception ends the running test, and its message carries the id in decimal.
const CMetaClass& RegisteredClass(uint32_t id) {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(id);
  if (mc == nullptr) throw std::runtime_error("class not registered: " + std::to_string(id));
  return *mc;
}

// ---------------------------------------------------------------------------------------------------------
// Classes

struct ClassRow {
  const char* name;
  uint32_t id;
  // Name of the direct base as the registry reports it, including a prefix such as "framework."
  // where the registered name has one.
  const char* base;
  bool abstract;
  bool internal;
  // Stated for the class itself and not taken over from its base: EDCObjectObserver has false here
  // while the four classes derived from it have true.
  bool noSave;
  const char* displayName;
  // Free text on classes, with "na", "dut" and "root" as the values in use, unlike the property
  // tags of the same name, which are "true" or "false".
  const char* idlMapped;
  const char* ilMapped;
  // Compared as one string with the output of AttributeText, so the order of the entries counts as
  // well as their values.
  const char* attributes;
};

// The two literals are joined by the compiler, and the comma that ends the first one is the
// separator between the second and third attribute. This is the one class in the table with
// attributes.
const char kSyncMapAttributes[] =
    "Sequenceable=true,CommandCategory=Device Vantor,"
    "CommandDescription=Sync user testcase and session profiles to external device template library.";

// Besides feeding the class test, this table decides which classes the property-order test visits.
// A class listed here without rows in Properties() is therefore expected to declare no properties
// of its own. The order of the rows has no effect on either test.
const ClassRow kClasses[] = {
    {"EDCObjectObserver", 0x31015000, "framework.Scriptable", true, true, false, "", "na", "na", ""},
    {"EDCPortStatsNotification", 0x31016000, "EDCObjectObserver", false, true, true, "", "na", "na", ""},
    {"EDCPortStatsObject", 0x31017000, "EDCObjectObserver", false, true, true, "", "na", "na", ""},
    {"EDCPortStatusNotification", 0x31018000, "EDCObjectObserver", false, true, true, "", "na", "na", ""},
    {"EDCPollingObject", 0x3101A000, "EDCObjectObserver", false, true, true, "", "na", "na", ""},
    {"ExternalDeviceCommandAliasConfig", 0x31002000, "framework.Scriptable", false, true, true, "", "na",
     "na", ""},
    {"ExternalDeviceTypeConfig", 0x31003000, "framework.Scriptable", false, true, true, "", "na", "na", ""},
    {"ExternalDeviceCommandConfig", 0x31004000, "framework.Scriptable", false, true, true, "", "na", "na",
     ""},
    {"ExternalDeviceSaveCommandMappingCommand", 0x31034000, "framework.Command", false, false, false,
     "Save Commands Mapping File", "na", "na", ""},
    {"ExternalDeviceSyncMapCommand", 0x31035000, "framework.Command", false, false, false,
     "Sync User Testcase And Session Profile", "na", "na", kSyncMapAttributes},
    {"ExternalDeviceAddNewTypeCommand", 0x31036000, "framework.Command", false, false, false,
     "Add New External Device Type", "na", "na", ""},
    {"ExternalDeviceDeleteTypeCommand", 0x31037000, "framework.Command", false, false, false,
     "Delete an External Device Type", "na", "na", ""},
    {"ExternalDeviceCustomCommandBaseResults", 0x31005000, "framework.Result", true, false, false, "", "na",
     "na", ""},
    {"ExternalDeviceRunConfigCommandResults", 0x31006000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom1CommandResults", 0x31007000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom2CommandResults", 0x31008000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom3CommandResults", 0x31009000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom4CommandResults", 0x3100A000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom5CommandResults", 0x3100B000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom6CommandResults", 0x3100C000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom7CommandResults", 0x3100D000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom8CommandResults", 0x3100E000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom9CommandResults", 0x3100F000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustom10CommandResults", 0x31010000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDeviceCustomPollingCommandResults", 0x31011000, "ExternalDeviceCustomCommandBaseResults", false,
     false, false, "", "na", "na", ""},
    {"ExternalDevicePortResults", 0x3101B000, "framework.Result", false, false, false, "", "dut", "root", ""},
    {"ExternalDeviceVmwareResults", 0x31039000, "framework.Result", false, false, false, "", "dut", "root",
     ""},
    {"ExternalDeviceVmwareCpuResults", 0x3103A000, "framework.Result", false, false, false, "", "dut", "root",
     ""},
    {"ExternalDeviceVmwareNicResults", 0x3103B000, "framework.Result", false, false, false, "", "dut", "root",
     ""},
};

TEST(FrameObjectsMetaData, ClassesAreRegisteredAsTheTableSays) {
  // Guards the table itself: 5 observers, 3 configurations, 4 commands, 13 custom command results
  // including their base, and 4 port and Vmware results make 29. Adding or removing a row means
  // changing this number too.
  EXPECT_EQ(std::size(kClasses), 29u);
  for (const ClassRow& row : kClasses) {
    // Adds the class name to every failure reported in this pass of the loop, since the checks
    // below would otherwise not say which row they belong to.
    SCOPED_TRACE(row.name);
    const CMetaClass* byId = CMetaClassManager::Instance().GetClass(row.id);
    // Fatal, because the pointer is dereferenced below. It leaves the whole test, so the rows
    // after an unregistered class are not checked in that run.
    ASSERT_NE(byId, nullptr);
    // The lookup by name must give the very same object as the lookup by id, hence a pointer
    // comparison. The explicit std::string selects the overload that takes a name.
    EXPECT_EQ(CMetaClassManager::Instance().GetClass(std::string(row.name)), byId);
    EXPECT_EQ(byId->GetName(), row.name);
    // Fatal for the same reason as above: the base is dereferenced on the next line. It also means
    // that a root class without a base could not be put in this table.
    ASSERT_NE(byId->GetBase(), nullptr);
    EXPECT_EQ(byId->GetBase()->GetName(), row.base);
    EXPECT_EQ(byId->IsAbstract(), row.abstract);
    EXPECT_EQ(byId->IsInternal(), row.internal);
    EXPECT_EQ(byId->IsNoSave(), row.noSave);
    EXPECT_EQ(byId->GetDisplayName(), row.displayName);
    // This and the next two checks expect the same value for the whole table, so they are
    // constants here and not columns. A class that differs would need a new column.
    EXPECT_FALSE(byId->GetInfo().isSingleton);
    EXPECT_FALSE(byId->GetInfo().isReadOnly);
    EXPECT_EQ(byId->GetInfo().profile, "none");
    EXPECT_EQ(byId->GetInfo().idlMapped, row.idlMapped);
    EXPECT_EQ(byId->GetInfo().ilMapped, row.ilMapped);
    EXPECT_EQ(AttributeText(byId->GetAttributes()), row.attributes);
  }
}

TEST(FrameObjectsMetaData, ObserverStateEnumeration) {
  // Goes through the static accessor of the class and not through the registry, so this test does
  // not depend on the id of the class.
  const auto* e = CEDCObjectObserver::GetMetaClassStatic().FindEnumeration("EnumState");
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->IsFlags());
  // The texts shown to users, keyed by stored value. The whole map is compared, so an additional
  // state fails the test just as a missing or renamed one does.
  const std::map<int64_t, std::string> expected = {
      {0, "Stopped"}, {1, "Running"}, {2, "Pending start"}, {3, "Pending stop"}};
  EXPECT_EQ(e->GetValueToTextMap(), expected);
  // Entry names are separate from the texts above: value 2 has the text "Pending start" but the
  // name PENDING_START. The default store shows the name, which is why the Status row in
  // Properties() has "STOPPED" as its default.
  EXPECT_EQ(e->GetEntryName(0), "STOPPED");
  EXPECT_EQ(e->GetEntryName(1), "RUNNING");
  EXPECT_EQ(e->GetEntryName(2), "PENDING_START");
  EXPECT_EQ(e->GetEntryName(3), "PENDING_STOP");
}

// ---------------------------------------------------------------------------------------------------------
// Properties

struct PropertyRow {
  // The class that declares the property. A derived class that merely inherits it must not be
  // used, because the test compares the owner of the property with this class.
  uint32_t classId;
  const char* name;
  // Lies in the number range of its class, which it shares with the relations that end at that
  // class. For 0x31006000, the ids ending in 6001 and 6002 belong to relations in kRelations, so
  // its first property is 0x31006003.
  uint32_t id;
  // The spelling given by PropertyTypeName. Enumerated properties appear under their storage type,
  // which is "u8" for the ones listed here.
  const char* type;
  const char* defaultValue;  // as the default store shows it
  uint32_t minOccurs;
  // U marks a collection. Its default is then shown as "" whatever the element type:
  // SessionProfileRefLastWriteTime is a u64 collection and has "", while the single u64
  // LastWriteTime has "0".
  uint32_t maxOccurs;
  const char* category;
  const char* notifyMode;
  bool readOnly;
  bool noSave;
  bool internal;
  const char* displayName;
  uint32_t enumClassId;  // 0: not enumerated
  // Must be "" when enumClassId is 0, since the name is compared for every row and not just for
  // enumerated ones.
  const char* enumName;
  bool mapped;  // idlMapped and ilMapped
  const char* attributes;
};

// The attribute text shared by nearly all result properties, and the default for the last
// parameter of Result() below.
const char kResultAttributes[] =
    "ResultPropertyMarkForEotSave=true,ResultPropertyIsDefaultForSubscription=true";
// The literal is split in the middle of the last attribute, and joining the parts gives
// "IsPropertyResettable=false". It is used for the two properties that identify a row of results,
// CpuId and NicId.
const char kResultIdAttributes[] =
    "ResultPropertyMarkForEotSave=true,ResultPropertyIsDefaultForSubscription=true,IsPropertyResettable="
    "false";

// Builds a row for a result property from the columns that vary and fills in the rest: a single
// value, category "result", periodic notification, read-only, not saved, not enumerated and
// mapped. A result property that departs from any of these needs a row written out in full.
// Passing "" as the last argument, as InputFileName does, states that the property has no
// attributes.
PropertyRow Result(uint32_t classId, const char* name, uint32_t id, const char* type, const char* def,
                   const char* display, const char* attributes = kResultAttributes) {
  // By position, the three bools that open the second line are readOnly, noSave and internal, and
  // the single true near the end is mapped. A field added to PropertyRow has to be added here at
  // the same place.
  return {classId, name, id,    type,    def, 1,  1,    "result",  "periodic",
          true,    true, false, display, 0,   "", true, attributes};
}

// This class and kSession have no row in kClasses. They appear in the property table as the owners
// of enumerations that properties of other classes use, and kSession is also looked up in the test
// of mandatory children.
constexpr uint32_t kOption = 0x31001000;
constexpr uint32_t kSession = 0x31012000;
// Names for the class ids that recur in many Result() rows. Each must equal the id of the matching
// row in kClasses, because the property-order test groups both tables by id.
constexpr uint32_t kBaseResults = 0x31005000;
constexpr uint32_t kVmware = 0x31039000;
constexpr uint32_t kCpu = 0x3103A000;
constexpr uint32_t kNic = 0x3103B000;
constexpr uint32_t kPort = 0x3101B000;

// The vector is built on the first call and then shared, so both tests that use it see the same
// rows. Within one class the rows must follow the order in which the class declares its
// properties. Rows of different classes may be mixed, since they are grouped by class id before
// being compared. IsVirtualMachine is the one row that is internal and not mapped.
const std::vector<PropertyRow>& Properties() {
  static const std::vector<PropertyRow> rows = {
      {0x31015000, "Status", 0x31015001, "u8", "STOPPED", 1, 1, "state", "queued", true, true, false,
       "Status", 0x31015000, "EnumState", true, ""},

      {0x31002000, "CommandType", 0x31002002, "u8", "TELNET_SESSION_CONNECT", 1, 1, "state", "queued", true,
       true, false, "Command Type", kOption, "CommandTypeEnum", true, ""},
      {0x31002000, "Alias", 0x31002003, "string", "", 1, 1, "config", "periodic", false, false, false,
       "Alias", 0, "", true, ""},

      {0x31003000, "ExternalDeviceType", 0x31003002, "string", "", 1, 1, "state", "queued", true, true, false,
       "External Device Type", 0, "", true, ""},
      {0x31003000, "SessionProfileRef", 0x31003003, "string", "", 0, U, "config", "periodic", false, false,
       false, "Session profile reference file", 0, "", true, ""},
      {0x31003000, "SessionProfileRefLastWriteTime", 0x31003004, "u64", "", 0, U, "state", "queued", true,
       true, false, "The Reference Session Profile's Last Write Time", 0, "", true, ""},
      {0x31003000, "IsVirtualMachine", 0x31003005, "bool", "false", 1, 1, "state", "none", true, true, true,
       "If the external device is a virtual machine", 0, "", false, ""},

      {0x31004000, "Command", 0x31004002, "u8", "TELNET_SESSION_CONNECT", 1, 1, "state", "queued", true, true,
       false, "", kOption, "CommandTypeEnum", true, ""},
      {0x31004000, "SessionType", 0x31004003, "u8", "TELNET", 1, 1, "state", "queued", true, true, false, "",
       kSession, "EnumSessionType", true, ""},
      {0x31004000, "HasFixedTestCase", 0x31004004, "bool", "false", 1, 1, "state", "queued", true, true,
       false, "", 0, "", true, ""},
      {0x31004000, "TestCaseFileName", 0x31004005, "string", "", 1, 1, "config", "periodic", false, false,
       false, "Device Vantor Test Case", 0, "", true, ""},
      {0x31004000, "LastWriteTime", 0x31004006, "u64", "0", 1, 1, "state", "queued", true, true, false,
       "The Testcase's Last Write Time", 0, "", true, ""},

      {0x31036000, "ExternalDeviceType", 0x31036001, "string", "", 1, 1, "input", "none", false, false, false,
       "External Device Type", 0, "", true, ""},
      {0x31036000, "InheritFrom", 0x31036002, "string", "", 1, 1, "input", "none", false, false, false,
       "External Device Type Which This New Type Inherit From", 0, "", true, ""},
      {0x31036000, "SessionProfileRef", 0x31036003, "string", "", 0, U, "input", "none", false, false, false,
       "Session profile reference", 0, "", true, ""},
      {0x31037000, "ExternalDeviceType", 0x31037001, "string", "", 1, 1, "input", "none", false, false, false,
       "External Device Type", 0, "", true, ""},

      Result(kBaseResults, "Timestamp", 0x31005002, "string", "0", "Timestamp"),
      Result(kBaseResults, "Column1", 0x31005003, "double", "0", "Column1(Numerical Value Only)"),
      Result(kBaseResults, "Column2", 0x31005004, "double", "0", "Column2(Numerical Value Only)"),
      Result(kBaseResults, "Column3", 0x31005005, "double", "0", "Column3(Numerical Value Only)"),
      Result(kBaseResults, "Column4", 0x31005006, "double", "0", "Column4(Numerical Value Only)"),
      Result(kBaseResults, "Column5", 0x31005007, "double", "0", "Column5(Numerical Value Only)"),
      Result(kBaseResults, "Column6", 0x31005008, "string", "", "Column6"),
      Result(kBaseResults, "Column7", 0x31005009, "string", "", "Column7"),
      Result(kBaseResults, "Column8", 0x3100500A, "string", "", "Column8"),
      Result(kBaseResults, "Column9", 0x3100500B, "string", "", "Column9"),
      Result(kBaseResults, "Column10", 0x3100500C, "string", "", "Column10"),
      Result(0x31006000, "InputFileName", 0x31006003, "string", "", "Input File Name", ""),

      Result(kPort, "Timestamp", 0x3101B003, "string", "0", "Timestamp"),
      Result(kPort, "TotalTxCount", 0x3101B004, "s64", "0", "Total Tx Count (pkts)"),
      Result(kPort, "TotalRxCount", 0x3101B005, "s64", "0", "Total Rx Count (pkts)"),
      Result(kPort, "TotalTxRate", 0x3101B006, "s64", "0", "Total Tx Count (bytes)"),
      Result(kPort, "TotalRxRate", 0x3101B007, "s64", "0", "Total Rx Count (bytes)"),

      Result(kVmware, "AggregateNetworkPerformance", 0x31039003, "u64", "0",
             "Aggregate Network Performance (kB/s)"),
      Result(kVmware, "TotalCpuTimeReadyState", 0x31039004, "u64", "0", "CPU Time in Ready State (msec)"),
      Result(kVmware, "TotalCpuTimeWaitingForSwapIn", 0x31039005, "u64", "0",
             "CPU Time waiting for Swap-In (msec)"),
      Result(kVmware, "AvgCpuPercentageUsage", 0x31039006, "double", "0", "CPU Percent Usage"),
      Result(kVmware, "AvgCpuMhzUsage", 0x31039007, "u64", "0", "CPU MHz Usage"),
      Result(kVmware, "MemoryActivelyUsed", 0x31039008, "u64", "0", "Memory Actively Used"),
      Result(kVmware, "MemoryPercentUsage", 0x31039009, "double", "0", "Memory Percent Usage"),
      Result(kVmware, "AvgRxRate", 0x3103900A, "u64", "0", "Receive Rate (kB/s)"),
      Result(kVmware, "AvgTxRate", 0x3103900B, "u64", "0", "Transmit Rate (kB/s)"),
      Result(kVmware, "CpuCount", 0x3103900C, "u16", "0", "Number of CPUs"),
      Result(kVmware, "NicCount", 0x3103900D, "u16", "0", "Number of NICs"),
      Result(kVmware, "Timestamp", 0x3103900E, "string", "0", "Timestamp"),

      Result(kCpu, "CpuId", 0x3103A003, "u64", "0", "CPU", kResultIdAttributes),
      Result(kCpu, "TotalCpuTimeReadyState", 0x3103A004, "u64", "0", "CPU Time in Ready State (msec)"),
      Result(kCpu, "TotalCpuTimeWaitState", 0x3103A005, "u64", "0", "CPU Time in Wait State (msec)"),
      Result(kCpu, "TotalCpuTimeSystemProcesses", 0x3103A006, "u64", "0",
             "CPU Time on System Processes (msec)"),
      Result(kCpu, "TotalCpuTimeWaitingForSwapIn", 0x3103A007, "u64", "0",
             "CPU Time waiting for Swap-In (msec)"),
      Result(kCpu, "AvgCpuMhzUsage", 0x3103A008, "u64", "0", "CPU MHz Usage"),
      Result(kCpu, "TotalUsedCpuTime", 0x3103A009, "u64", "0", "Used CPU Time (msec)"),

      Result(kNic, "NicId", 0x3103B003, "u64", "0", "NIC", kResultIdAttributes),
      Result(kNic, "TotalRxPackets", 0x3103B004, "u64", "0", "Received Packets"),
      Result(kNic, "TotalTxPackets", 0x3103B005, "u64", "0", "Transmitted Packets"),
      Result(kNic, "AvgRxRate", 0x3103B006, "u64", "0", "Receive Rate (kB/s)"),
      Result(kNic, "AvgTxRate", 0x3103B007, "u64", "0", "Transmit Rate (kB/s)"),
  };
  return rows;
}

TEST(FrameObjectsMetaData, PropertiesAreRegisteredAsTheTableSays) {
  for (const PropertyRow& row : Properties()) {
    // Throws for an unknown class, so the reference is valid for the rest of the pass.
    const CMetaClass& mc = RegisteredClass(row.classId);
    SCOPED_TRACE(mc.GetName() + "." + row.name);
    const CMetaProperty* p = mc.FindProperty(row.id);
    ASSERT_NE(p, nullptr);
    // Pins the declaring class: a property found here but declared by a base class would have a
    // different owner.
    EXPECT_EQ(p->GetOwner(), &mc);
    EXPECT_EQ(mc.FindProperty(std::string(row.name)), p);
    EXPECT_EQ(p->GetName(), row.name);
    // Compares characters. EXPECT_EQ on two C strings would compare their addresses, which may
    // differ for equal text.
    EXPECT_STREQ(::kel::framework::PropertyTypeName(p->GetType()), row.type);
    EXPECT_EQ(p->GetMinOccurs(), row.minOccurs);
    EXPECT_EQ(p->GetMaxOccurs(), row.maxOccurs);
    EXPECT_EQ(p->GetCategory(), row.category);
    EXPECT_EQ(p->GetNotifyMode(), row.notifyMode);
    EXPECT_EQ(p->IsReadOnly(), row.readOnly);
    EXPECT_EQ(p->IsNoSave(), row.noSave);
    EXPECT_EQ(p->IsInternal(), row.internal);
    EXPECT_FALSE(p->IsNullable());
    EXPECT_EQ(p->GetDisplayName(), row.displayName);
    // The tags are held as text, so the bool of the row is turned into the same spelling, and one
    // column serves both tags.
    const std::string mapped = row.mapped ? "true" : "false";
    EXPECT_EQ(p->GetTagInfo().Get("idlMapped"), mapped);
    EXPECT_EQ(p->GetTagInfo().Get("ilMapped"), mapped);
    EXPECT_EQ(p->GetEnumClassId(), row.enumClassId);
    EXPECT_EQ(p->GetEnumName(), row.enumName);
    // Checks that the class id and name given above lead to an actual enumeration, which may
    // belong to another class: Command in 0x31004000 uses CommandTypeEnum of 0x31001000. Rows that
    // are not enumerated leave the result of GetEnumeration open.
    if (row.enumClassId != 0) {
      EXPECT_NE(p->GetEnumeration(), nullptr);
    }
    EXPECT_EQ(AttributeText(p->GetAttributes()), row.attributes);

    // The class's default store holds a value of the right kind for the property.
    ASSERT_NE(mc.GetDefaultStore(), nullptr);
    // The store is searched by property id and not by position, so the order of its entries does
    // not matter here.
    const auto* stored = mc.GetDefaultStore()->Find(row.id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->IsCollection(), row.maxOccurs == U);
    // Compares the displayed form of the default and not the raw value, so an enumerated default
    // reads "TELNET" and a bool reads "false".
    EXPECT_EQ(stored->ToString(), row.defaultValue);
  }
}

TEST(FrameObjectsMetaData, EachClassDeclaresExactlyItsPropertiesInTableOrder) {
  std::map<uint32_t, std::vector<std::string>> expected;
  // Indexing the map creates an empty list for each class. Without this step, classes that have no
  // property rows, such as 0x31007000, would be left out and a property added to them would go
  // unnoticed.
  for (const ClassRow& c : kClasses) expected[c.id];
  // Appending keeps the order of the table within each class. A class that has property rows but
  // no row in kClasses would get its entry here and be checked as well.
  for (const PropertyRow& row : Properties()) expected[row.classId].push_back(row.name);
  for (const auto& entry : expected) {
    const CMetaClass& mc = RegisteredClass(entry.first);
    std::vector<std::string> actual;
    // Only the properties the class declares itself are expected in this list. The Custom1 results
    // class must give an empty list, although its base declares eleven properties.
    for (const CMetaProperty* p : mc.GetProperties()) actual.push_back(p->GetName());
    // Comparing the complete lists catches a missing, an additional and a reordered property
    // alike. The class name is added to the message because this loop sets no trace.
    EXPECT_EQ(actual, entry.second) << mc.GetName();
  }
}

TEST(FrameObjectsMetaData, ResultSubclassesInheritTheColumnDefaults) {
  // The twelve classes that have ExternalDeviceCustomCommandBaseResults as their base in kClasses.
  // The list is kept by hand, so a new subclass is covered by this test only once its id is added.
  const uint32_t subclasses[] = {0x31006000, 0x31007000, 0x31008000, 0x31009000, 0x3100A000, 0x3100B000,
                                 0x3100C000, 0x3100D000, 0x3100E000, 0x3100F000, 0x31010000, 0x31011000};
  for (uint32_t id : subclasses) {
    const CMetaClass& mc = RegisteredClass(id);
    SCOPED_TRACE(mc.GetName());
    // Relies on the ids from Timestamp to Column10 having no gaps: 0x31005002 to 0x3100500C,
    // eleven in all. The ids are those of the base class, and the store of each subclass must
    // answer to them unchanged.
    for (uint32_t prop = CExternalDeviceCustomCommandBaseResults::PROP_TIMESTAMP;
         prop <= CExternalDeviceCustomCommandBaseResults::PROP_COLUMN10; ++prop) {
      const auto* stored = mc.GetDefaultStore()->Find(prop);
      // Fatal because the entry is dereferenced next. The id is printed in hexadecimal so that it
      // can be matched with the property table.
      ASSERT_NE(stored, nullptr) << std::hex << prop;
      // Timestamp is a string with an explicit default of "0", and Column1 to Column5 are doubles
      // that show as "0". Column6 to Column10 are strings and empty. The switch therefore lies
      // between 0x31005007, which gives "0", and 0x31005008, which gives "".
      EXPECT_EQ(stored->ToString(), prop == CExternalDeviceCustomCommandBaseResults::PROP_TIMESTAMP ? "0"
                                    : prop <= CExternalDeviceCustomCommandBaseResults::PROP_COLUMN5 ? "0"
                                                                                                    : "");
    }
    // The host's own properties come along too.
    EXPECT_NE(mc.GetDefaultStore()->Find(::kel::framework::CScriptable::PROP_NAME), nullptr);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Relations

struct RelationRow {
  uint32_t id;
  const char* name;
  const char* type;
  // Both ends are given as class names and must include the prefix, such as "core.", where the
  // registered name has one, because the same text is also used to look the class up.
  const char* src;
  const char* dst;
  // How many may be linked. The observers have 1 to 1, which goes together with their being
  // mandatory children in the last test, while the other rows start at 0.
  uint32_t minOccurs;
  uint32_t maxOccurs;
};

// The id of each relation lies in the number range of its destination class, ahead of the
// properties of that class. Several result classes have two rows with the same ends, one of type
// ParentChild and one of type ResultChild: 0x3101B001 and 0x3101B002 both link
// core.ExternalDevicePort with ExternalDevicePortResults.
const RelationRow kRelations[] = {
    {0x31016001, "ParentConfig", "ParentChild", "ExternalDeviceSession", "EDCPortStatsNotification", 1, 1},
    {0x31017001, "ParentConfig", "ParentChild", "core.ExternalDevice", "EDCPortStatsObject", 1, 1},
    {0x31018001, "ParentConfig", "ParentChild", "ExternalDeviceSession", "EDCPortStatusNotification", 1, 1},
    {0x3101A001, "ParentConfig", "ParentChild", "core.ExternalDevice", "EDCPollingObject", 1, 1},
    {0x31002001, "ParentConfig", "ParentChild", "ExternalDeviceOption", "ExternalDeviceCommandAliasConfig", 0,
     U},
    {0x31003001, "ParentConfig", "ParentChild", "ExternalDeviceOption", "ExternalDeviceTypeConfig", 0, U},
    {0x31004001, "ParentConfig", "ParentChild", "ExternalDeviceTypeConfig", "ExternalDeviceCommandConfig", 0,
     U},
    {0x31005001, "ResultParentConfig", "ResultChild", "ExternalDeviceSession",
     "ExternalDeviceCustomCommandBaseResults", 0, 1},
    {0x31006001, "ParentConfig", "ParentChild", "ExternalDummyDevice",
     "ExternalDeviceRunConfigCommandResults", 0, 1},
    {0x31006002, "ResultParentConfig", "ResultChild", "ExternalDummyDevice",
     "ExternalDeviceRunConfigCommandResults", 0, 1},
    {0x31007001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom1CommandResults", 0, U},
    {0x31008001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom2CommandResults", 0, U},
    {0x31009001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom3CommandResults", 0, U},
    {0x3100A001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom4CommandResults", 0, U},
    {0x3100B001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom5CommandResults", 0, U},
    {0x3100C001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom6CommandResults", 0, U},
    {0x3100D001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom7CommandResults", 0, U},
    {0x3100E001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom8CommandResults", 0, U},
    {0x3100F001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom9CommandResults", 0, U},
    {0x31010001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustom10CommandResults", 0, U},
    {0x31011001, "ParentConfig", "ParentChild", "ExternalDeviceSession",
     "ExternalDeviceCustomPollingCommandResults", 0, U},
    {0x3101B001, "ParentPort", "ParentChild", "core.ExternalDevicePort", "ExternalDevicePortResults", 0, U},
    {0x3101B002, "ResultParentPort", "ResultChild", "core.ExternalDevicePort", "ExternalDevicePortResults", 0,
     U},
    {0x31039001, "ParentPort", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareResults", 0, U},
    {0x31039002, "ResultParentPort", "ResultChild", "core.ExternalDevicePort", "ExternalDeviceVmwareResults",
     0, U},
    {0x3103A001, "ParentConfig", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareCpuResults",
     0, U},
    {0x3103A002, "ResultParentConfig", "ResultChild", "core.ExternalDevicePort",
     "ExternalDeviceVmwareCpuResults", 0, U},
    {0x3103B001, "ParentConfig", "ParentChild", "core.ExternalDevicePort", "ExternalDeviceVmwareNicResults",
     0, U},
    {0x3103B002, "ResultParentConfig", "ResultChild", "core.ExternalDevicePort",
     "ExternalDeviceVmwareNicResults", 0, U},
};

TEST(FrameObjectsMetaData, RelationsAreRegisteredAsTheTableSays) {
  for (const RelationRow& row : kRelations) {
    // The destination is part of the trace because the relation name alone is not enough to find
    // the row: "ParentConfig" occurs many times.
    SCOPED_TRACE(std::string(row.dst) + "." + row.name);
    // Searched by id for the same reason, as names repeat across the table.
    const RelationInfo* rel = CRelationManager::Instance().FindRelation(row.id);
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->name, row.name);
    EXPECT_EQ(rel->typeName, row.type);
    EXPECT_EQ(rel->srcClassRef, row.src);
    EXPECT_EQ(rel->dstClassRef, row.dst);
    EXPECT_EQ(rel->minOccurs, row.minOccurs);
    EXPECT_EQ(rel->maxOccurs, row.maxOccurs);
    // From here to dstName the expected values are the same for the whole table, so they are
    // written as constants and not as columns.
    EXPECT_TRUE(rel->saveAtSource);
    EXPECT_FALSE(rel->allowDuplicate);
    EXPECT_FALSE(rel->embedSrcInIlClass);
    EXPECT_FALSE(rel->embedDstInIlClass);
    EXPECT_EQ(rel->srcName, "none");
    EXPECT_EQ(rel->dstName, "none");
    // Both ends name registered classes, and the type is known to the host.
    EXPECT_NE(CMetaClassManager::Instance().GetClass(std::string(row.src)), nullptr);
    EXPECT_NE(CMetaClassManager::Instance().GetClass(std::string(row.dst)), nullptr);
    // Only the absence of an exception is checked. The type that the call returns is not compared,
    // since its name was already checked above.
    EXPECT_NO_THROW(CRelationManager::Instance().GetRelationType(*rel));
  }
}

TEST(FrameObjectsMetaData, ObserversAreMandatoryChildrenOfDevicesAndSessions) {
  // Reduces the mandatory children to their names, so that the checks below can be written without
  // the ids of the observer classes.
  auto names = [](const CMetaClass& mc) {
    std::vector<std::string> out;
    for (const CMetaClass* child : CRelationManager::Instance().GetMandatoryChildren(mc))
      out.push_back(child->GetName());
    return out;
  };
  // The device class has no constant or table row in this test, so its id is written out. If it
  // were not registered, RegisteredClass would throw and the session checks below would not run.
  const std::vector<std::string> device = names(RegisteredClass(0x1004000));
  // Counting, and not just searching, makes both a missing observer and one listed twice fail.
  // Other mandatory children of the class are allowed and do not affect the result.
  EXPECT_EQ(std::count(device.begin(), device.end(), "EDCPortStatsObject"), 1);
  EXPECT_EQ(std::count(device.begin(), device.end(), "EDCPollingObject"), 1);
  // The two notification observers hang below the session and not the device, matching the source
  // ends of relations 0x31016001 and 0x31018001.
  const std::vector<std::string> session = names(RegisteredClass(kSession));
  EXPECT_EQ(std::count(session.begin(), session.end(), "EDCPortStatsNotification"), 1);
  EXPECT_EQ(std::count(session.begin(), session.end(), "EDCPortStatusNotification"), 1);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
