// The meta-data of the frame's classes as the host's registries hold it after the library loaded.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kelhost/MetaClassManager.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/MetaProperty.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/RelationManager.h"
#include "library/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::Attribute;
using ::kel::framework::CMetaClass;
using ::kel::framework::CMetaClassManager;
using ::kel::framework::CMetaProperty;
using ::kel::framework::CRelationManager;
using ::kel::framework::MetaEnumerationInfo;
using ::kel::framework::RelationInfo;
using Attributes = std::vector<std::pair<std::string, std::string>>;

constexpr uint32_t kUnbounded = ::kel::framework::kUnboundedOccurs;

const CMetaClass& ClassNamed(const std::string& name) {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(name);
  if (mc == nullptr) throw std::runtime_error("class not registered: " + name);
  return *mc;
}

template <typename T>
Attributes AttributesOf(const T& holder) {
  Attributes out;
  for (const Attribute* a : holder.GetAttributes()) out.emplace_back(a->GetName(), a->ToString());
  return out;
}

struct ClassRow {
  const char* name;
  uint32_t id;
  const char* base;
  bool abstract;
  bool internal;
  bool noSave;
  const char* displayName;
  Attributes attributes;  // in attachment order
};

const ClassRow kClasses[] = {
    {"ExternalDeviceOption", 0x31001000, "framework.Scriptable", false, false, false, "", {}},
    {"ExternalDeviceSession", 0x31012000, "framework.Scriptable", false, false, false, "", {}},
    {"ExternalDummyDevice", 0x31013000, "core.ExternalDevice", false, false, false, "", {}},
    {"ExternalDeviceDummySession", 0x31014000, "ExternalDeviceSession", false, false, false, "", {}},
    {"ExternalDeviceAssistant", 0x31019000, "framework.Scriptable", false, true, true, "", {}},
    {"ExternalDevicePassFailCommand",
     0x3101C000,
     "framework.PassFailCommand",
     true,
     false,
     false,
     "",
     {{"CommandCategory", "Device Vantor"}}},
    {"ExternalDeviceSessionConnectCommand",
     0x3101D000,
     "ExternalDevicePassFailCommand",
     false,
     false,
     false,
     "Connect Session",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Open session to connect to external device."},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceSessionDisconnectCommand",
     0x3101E000,
     "ExternalDevicePassFailCommand",
     false,
     false,
     false,
     "Disconnect Session ",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Disconnect session to external device."}}},
    {"ExternalDeviceGetAllPortsCommand",
     0x3101F000,
     "ExternalDevicePassFailCommand",
     false,
     false,
     false,
     "Get Ports",
     {{"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Get ports information from external device."}}},
    {"ExternalDeviceRefreshPortsStatusCommand",
     0x31020000,
     "framework.Command",
     false,
     false,
     false,
     "Refresh Ports Status",
     {{"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Refresh ports status from external device."},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceLoadConfigCommand",
     0x31021000,
     "ExternalDevicePassFailCommand",
     false,
     false,
     false,
     "Load Config",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Load a predefined configuration file from local to external device."}}},
    {"ExternalDeviceWriteConfigCommand",
     0x31022000,
     "ExternalDevicePassFailCommand",
     false,
     false,
     false,
     "Write Config",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Save configuration file from external device to local."}}},
    {"ExternalDeviceCustomBaseCommand",
     0x31023000,
     "ExternalDevicePassFailCommand",
     true,
     false,
     false,
     "ExternalDeviceCustomCommand's Base Class",
     {{"CommandCategory", "Device Vantor"}}},
    {"ExternalDeviceCustom1Command",
     0x31024000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 1",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom2Command",
     0x31025000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 2",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom3Command",
     0x31026000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 3",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom4Command",
     0x31027000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 4",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom5Command",
     0x31028000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 5",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom6Command",
     0x31029000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 6",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom7Command",
     0x3102A000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 7",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom8Command",
     0x3102B000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 8",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom9Command",
     0x3102C000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 9",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceCustom10Command",
     0x3102D000,
     "ExternalDeviceCustomBaseCommand",
     false,
     false,
     false,
     "Custom Command 10",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Run DUT commands in the mapped Device Vantor recorded file"},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDevicePortStatsStartCommand",
     0x3102E000,
     "framework.Command",
     false,
     false,
     false,
     "Start Port Stats",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Start port statistic polling on external device."}}},
    {"ExternalDevicePortStatsStopCommand",
     0x3102F000,
     "framework.Command",
     false,
     false,
     false,
     "Stop Port Stats",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Stop port statistic polling on external device."}}},
    {"ExternalDeviceCustomPollingStartCommand",
     0x31030000,
     "framework.Command",
     false,
     false,
     false,
     "Start Custom Polling Command",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Start polling for custom test case on external device."}}},
    {"ExternalDeviceCustomPollingStopCommand",
     0x31031000,
     "framework.Command",
     false,
     false,
     false,
     "Stop Custom Polling Command",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Stop polling for custom test case on external device."}}},
    {"ExternalDeviceResetCommand",
     0x31032000,
     "ExternalDevicePassFailCommand",
     false,
     false,
     false,
     "Reset External Device",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Reset external device."}}},
    {"ExternalDeviceRunConfigCommand",
     0x31033000,
     "framework.PassFailCommand",
     false,
     false,
     false,
     "Run Recorded File",
     {{"Sequenceable", "true"},
      {"CommandCategory", "Device Vantor"},
      {"CommandDescription", "Replay the test file recorded by Quorvel Device Vantor."},
      {"RequireApplyToIL", "true"}}},
    {"ExternalDeviceOpenWorkspaceCommand",
     0x31038000,
     "framework.Command",
     false,
     true,
     false,
     "Open Workspace",
     {}},
};

TEST(FrameClassTable, EveryClassIsRegisteredAsDescribed) {
  for (const ClassRow& row : kClasses) {
    SCOPED_TRACE(row.name);
    const CMetaClass& mc = ClassNamed(row.name);
    EXPECT_EQ(mc.GetName(), row.name);
    EXPECT_EQ(mc.GetClassId(), row.id);
    EXPECT_EQ(CMetaClassManager::Instance().GetClass(row.id), &mc);
    ASSERT_NE(mc.GetBase(), nullptr);
    EXPECT_EQ(mc.GetBase()->GetName(), row.base);
    EXPECT_EQ(mc.IsAbstract(), row.abstract);
    EXPECT_EQ(mc.IsInternal(), row.internal);
    EXPECT_EQ(mc.IsNoSave(), row.noSave);
    EXPECT_EQ(mc.GetDisplayName(), row.displayName);
    EXPECT_FALSE(mc.GetInfo().isSingleton);
    EXPECT_FALSE(mc.GetInfo().isReadOnly);
    EXPECT_EQ(mc.GetInfo().profile, "none");
    EXPECT_EQ(AttributesOf(mc), row.attributes);
  }
}

TEST(FrameClassTable, OnlyOptionsAndSessionAreMappedToTheDut) {
  for (const ClassRow& row : kClasses) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    const bool mapped = name == "ExternalDeviceOption" || name == "ExternalDeviceSession";
    EXPECT_EQ(ClassNamed(row.name).GetInfo().idlMapped, mapped ? "dut" : "na");
    EXPECT_EQ(ClassNamed(row.name).GetInfo().ilMapped, mapped ? "root" : "na");
  }
}

TEST(FrameClassTable, AllFiftyNineClassesOfThePlugInAreRegisteredOnce) {
  std::vector<int> seen(60, 0);
  for (const CMetaClass* mc : CMetaClassManager::Instance().GetClasses()) {
    const uint32_t id = mc->GetClassId();
    if ((id & 0xFF000000u) != 0x31000000u) continue;
    ASSERT_EQ(id & 0xFFFu, 0u) << mc->GetName();
    const uint32_t number = (id >> 12) & 0xFFFu;
    ASSERT_GE(number, 1u) << mc->GetName();
    ASSERT_LE(number, 59u) << mc->GetName();
    ++seen[number];
  }
  for (int n = 1; n <= 59; ++n) EXPECT_EQ(seen[n], 1) << "class number " << n;
}

struct PropertyRow {
  const char* className;
  const char* name;
  uint32_t id;
  const char* type;
  const char* defaultText;
  uint32_t minOccurs;
  uint32_t maxOccurs;
  const char* category;
  const char* notifyMode;
  const char* displayName;
  bool readOnly;
  bool noSave;
  bool internal;
  const char* enumeration;  // empty when not enumerated
  Attributes attributes;
};

const PropertyRow kProperties[] = {
    {"ExternalDeviceOption",
     "CurrentDeviceVantorType",
     0x31001002,
     "u8",
     "EXDEVICE_VEXOR",
     1,
     1,
     "config",
     "periodic",
     "Current Device Vantor Type",
     false,
     true,
     false,
     "DeviceVantorTypeEnum",
     {{"PropertyDescription", "Specify the application for device vantor."}}},
    {"ExternalDeviceOption",
     "ApplicationFileName",
     0x31001003,
     "string",
     "",
     1,
     1,
     "config",
     "periodic",
     "Application File Name",
     false,
     true,
     false,
     "",
     {}},
    {"ExternalDeviceOption",
     "Workspace",
     0x31001004,
     "string",
     "",
     1,
     1,
     "config",
     "periodic",
     "Workspace (OBSOLETED)",
     false,
     true,
     false,
     "",
     {}},
    {"ExternalDeviceOption",
     "TclLibPath",
     0x31001005,
     "string",
     "",
     1,
     1,
     "config",
     "periodic",
     "TclLibPath",
     false,
     true,
     false,
     "",
     {}},
    {"ExternalDeviceSession",
     "SessionType",
     0x31012002,
     "u8",
     "TELNET",
     1,
     1,
     "config",
     "periodic",
     "Session Type",
     false,
     false,
     false,
     "EnumSessionType",
     {{"PropertyDescription", "Specify the session type for the external device."}}},
    {"ExternalDeviceSession",
     "SessionStatus",
     0x31012003,
     "u8",
     "CLOSED",
     1,
     1,
     "state",
     "queued",
     "Session Status",
     true,
     true,
     false,
     "EnumSessionStatus",
     {}},
    {"ExternalDeviceSession",
     "Port",
     0x31012004,
     "u16",
     "23",
     1,
     1,
     "config",
     "periodic",
     "Port Number",
     false,
     false,
     false,
     "",
     {}},
    {"ExternalDeviceSession",
     "UserName",
     0x31012005,
     "string",
     "",
     1,
     1,
     "config",
     "periodic",
     "User Name",
     false,
     false,
     false,
     "",
     {}},
    {"ExternalDeviceSession",
     "Password",
     0x31012006,
     "string",
     "",
     1,
     1,
     "config",
     "periodic",
     "Password",
     false,
     false,
     false,
     "",
     {}},
    {"ExternalDeviceSession",
     "SshVersion",
     0x31012007,
     "u8",
     "AUTO",
     1,
     1,
     "config",
     "periodic",
     "SSH Version",
     false,
     false,
     false,
     "EnumSshVersion",
     {}},
    {"ExternalDeviceSession",
     "SshAuthentication",
     0x31012008,
     "u8",
     "PASSWORD",
     1,
     1,
     "config",
     "periodic",
     "SSH Authentication",
     false,
     false,
     false,
     "EnumSshAuthentication",
     {}},
    {"ExternalDeviceSession",
     "IsSimulated",
     0x31012009,
     "bool",
     "false",
     1,
     1,
     "config",
     "periodic",
     "If the session is simulated",
     false,
     false,
     true,
     "",
     {}},
    {"ExternalDeviceSessionConnectCommand",
     "HandleList",
     0x3101D005,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "Project, ExternalDevice or ExternalDeviceSession handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDeviceSessionConnectCommand",
     "WaitTime",
     0x3101D006,
     "u32",
     "180",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Amount of time in seconds to wait before terminate this command."}}},
    {"ExternalDeviceSessionDisconnectCommand",
     "HandleList",
     0x3101E004,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "Project, ExternalDevice or ExternalDeviceSession handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDeviceSessionDisconnectCommand",
     "WaitTime",
     0x3101E005,
     "u32",
     "30",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Amount of time in seconds to wait before terminate this command."}}},
    {"ExternalDeviceGetAllPortsCommand",
     "Session",
     0x3101F003,
     "handle",
     "0",
     1,
     1,
     "input",
     "none",
     "Session Handle",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDeviceGetAllPortsCommand",
     "PortNameList",
     0x3101F004,
     "string",
     "",
     0,
     kUnbounded,
     "output",
     "instant",
     "Port Name List",
     true,
     true,
     false,
     "",
     {}},
    {"ExternalDeviceGetAllPortsCommand",
     "PortStatusList",
     0x3101F005,
     "string",
     "",
     0,
     kUnbounded,
     "output",
     "instant",
     " Status of Port",
     true,
     true,
     false,
     "",
     {}},
    {"ExternalDeviceGetAllPortsCommand",
     "WaitTime",
     0x3101F006,
     "u32",
     "120",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Amount of time in seconds to wait before terminate this command."}}},
    {"ExternalDeviceRefreshPortsStatusCommand",
     "HandleList",
     0x31020004,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "ExternalDevicePort handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevicePort"}}},
    {"ExternalDeviceRefreshPortsStatusCommand",
     "WaitTime",
     0x31020005,
     "u32",
     "180",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Amount of time in seconds to wait before terminate this command."}}},
    {"ExternalDeviceLoadConfigCommand",
     "Session",
     0x31021004,
     "handle",
     "0",
     1,
     1,
     "input",
     "none",
     "Session Handle",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDeviceLoadConfigCommand",
     "SourceFileName",
     0x31021005,
     "string",
     "",
     1,
     1,
     "input",
     "none",
     "Source File Name",
     false,
     false,
     false,
     "",
     {}},
    {"ExternalDeviceLoadConfigCommand",
     "ActiveImmediately",
     0x31021006,
     "bool",
     "false",
     1,
     1,
     "input",
     "none",
     "If Activate Immediately",
     false,
     false,
     false,
     "",
     {}},
    {"ExternalDeviceLoadConfigCommand",
     "WaitTime",
     0x31021007,
     "u32",
     "180",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Amount of time in seconds to wait before terminate this command."}}},
    {"ExternalDeviceWriteConfigCommand",
     "Session",
     0x31022004,
     "handle",
     "0",
     1,
     1,
     "input",
     "none",
     "Session Handle",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDeviceWriteConfigCommand",
     "FileNameToSave",
     0x31022005,
     "string",
     "",
     1,
     1,
     "input",
     "none",
     "Destination File To Write The Configuration To",
     false,
     false,
     false,
     "",
     {}},
    {"ExternalDeviceWriteConfigCommand",
     "WaitTime",
     0x31022006,
     "u32",
     "180",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Amount of time in seconds to wait before terminate this command."}}},
    {"ExternalDeviceCustomBaseCommand",
     "Alias",
     0x31023002,
     "string",
     "",
     1,
     1,
     "input",
     "none",
     "Alias",
     true,
     false,
     false,
     "",
     {}},
    {"ExternalDeviceCustomBaseCommand",
     "HandleList",
     0x31023003,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "Project, ExternalDevice or ExternalDeviceSession handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDeviceCustomBaseCommand",
     "WaitTime",
     0x31023004,
     "u32",
     "120",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Amount of time in seconds to wait before terminate this command."}}},
    {"ExternalDevicePortStatsStartCommand",
     "HandleList",
     0x3102E004,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "Project, ExternalDevice or ExternalDeviceSession handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDevicePortStatsStopCommand",
     "HandleList",
     0x3102F004,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "Project, ExternalDevice or ExternalDeviceSession handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDeviceCustomPollingStartCommand",
     "HandleList",
     0x31030004,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "Project, ExternalDevice or ExternalDeviceSession handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice"}}},
    {"ExternalDeviceCustomPollingStartCommand",
     "Interval",
     0x31030005,
     "u32",
     "10",
     1,
     1,
     "input",
     "none",
     "Interval (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Interval in seconds between executing the test case."}}},
    {"ExternalDeviceCustomPollingStartCommand",
     "Alias",
     0x31030006,
     "string",
     "",
     1,
     1,
     "input",
     "none",
     "Alias",
     true,
     false,
     false,
     "",
     {}},
    {"ExternalDeviceCustomPollingStopCommand",
     "HandleList",
     0x31031004,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "Project, ExternalDevice or ExternalDeviceSession handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice"}}},
    {"ExternalDeviceResetCommand",
     "HandleList",
     0x31032004,
     "handle",
     "0",
     1,
     kUnbounded,
     "input",
     "none",
     "Project, ExternalDevice or ExternalDeviceSession handle list",
     false,
     false,
     false,
     "",
     {{"ValidHandleTypes", "ExternalDevice,ExternalDeviceSession"}}},
    {"ExternalDeviceResetCommand",
     "WaitTime",
     0x31032005,
     "u32",
     "360",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Amount of time in seconds to wait before terminate this command."}}},
    {"ExternalDeviceRunConfigCommand",
     "Application",
     0x31033005,
     "u8",
     "EXDEVICE_VEXOR",
     1,
     1,
     "input",
     "none",
     "Application",
     false,
     false,
     false,
     "DeviceVantorTypeEnum",
     {{"PropertyDescription", "Specify the application to run the recorded device configuration file."}}},
    {"ExternalDeviceRunConfigCommand",
     "ApplicationFilePath",
     0x31033006,
     "inputFilePath",
     "",
     1,
     1,
     "input",
     "none",
     "Application File Path",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Specify the location of  the selected application. "}}},
    {"ExternalDeviceRunConfigCommand",
     "ExecutionMode",
     0x31033007,
     "u8",
     "BLOCKING",
     1,
     1,
     "input",
     "none",
     "Execution Mode",
     false,
     false,
     false,
     "RunningModeEnum",
     {{"PropertyDescription",
       "Specify whether the command sequencer should wait for the process to complete."}}},
    {"ExternalDeviceRunConfigCommand",
     "Workspace",
     0x31033008,
     "inputFilePath",
     "",
     1,
     1,
     "input",
     "none",
     "Workspace",
     false,
     false,
     false,
     "",
     {{"PropertyDescription", "Specify the workspace to be used by the selected application. "}}},
    {"ExternalDeviceRunConfigCommand",
     "InputFileName",
     0x31033009,
     "inputFilePath",
     "",
     1,
     1,
     "input",
     "none",
     "Input File Name",
     false,
     false,
     false,
     "",
     {{"PropertyDescription",
       "Specify recorded configuration file to be executed by the selected application."}}},
    {"ExternalDeviceRunConfigCommand",
     "Arguments",
     0x3103300A,
     "string",
     "",
     1,
     1,
     "input",
     "none",
     "Arguments",
     false,
     false,
     false,
     "",
     {{"PropertyDescription",
       "Specify additional arguments to be passed to the selected application command line."}}},
    {"ExternalDeviceRunConfigCommand",
     "WaitTime",
     0x3103300B,
     "u32",
     "0",
     1,
     1,
     "input",
     "none",
     "Wait Time (second)",
     false,
     false,
     false,
     "",
     {{"PropertyDescription",
       "Only for unblocking mode. Amount of time in seconds to wait before terminate this process."}}},
};

TEST(FramePropertyTable, EveryPropertyIsRegisteredAsDescribed) {
  for (const PropertyRow& row : kProperties) {
    SCOPED_TRACE(std::string(row.className) + "." + row.name);
    const CMetaClass& mc = ClassNamed(row.className);
    const CMetaProperty* p = mc.FindProperty(row.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetOwner(), &mc);
    EXPECT_EQ(p->GetId(), row.id);
    EXPECT_EQ(mc.FindProperty(row.id), p);
    EXPECT_STREQ(::kel::framework::PropertyTypeName(p->GetType()), row.type);
    EXPECT_EQ(p->GetDefaultText(), row.defaultText);
    EXPECT_EQ(p->GetMinOccurs(), row.minOccurs);
    EXPECT_EQ(p->GetMaxOccurs(), row.maxOccurs);
    EXPECT_EQ(p->GetCategory(), row.category);
    EXPECT_EQ(p->GetNotifyMode(), row.notifyMode);
    EXPECT_EQ(p->GetDisplayName(), row.displayName);
    EXPECT_EQ(p->IsReadOnly(), row.readOnly);
    EXPECT_EQ(p->IsNoSave(), row.noSave);
    EXPECT_EQ(p->IsInternal(), row.internal);
    EXPECT_FALSE(p->IsNullable());
    EXPECT_EQ(p->GetEnumName(), row.enumeration);
    if (*row.enumeration != '\0') {
      EXPECT_NE(p->GetEnumeration(), nullptr);
    }
    EXPECT_EQ(AttributesOf(*p), row.attributes);
  }
}

// Each class has exactly the properties of the table, in the table's order.
TEST(FramePropertyTable, ClassesHaveTheirPropertiesInTableOrder) {
  for (const ClassRow& cls : kClasses) {
    SCOPED_TRACE(cls.name);
    std::vector<std::string> expected, actual;
    for (const PropertyRow& row : kProperties)
      if (std::string(row.className) == cls.name) expected.push_back(row.name);
    for (const CMetaProperty* p : ClassNamed(cls.name).GetProperties()) actual.push_back(p->GetName());
    EXPECT_EQ(actual, expected);
  }
}

TEST(FramePropertyTable, KeysCommonToEveryPropertyAreFilledIn) {
  const CMetaProperty* wait = ClassNamed("ExternalDeviceCustomBaseCommand").FindProperty("WaitTime");
  ASSERT_NE(wait, nullptr);
  const auto& tags = wait->GetTagInfo();
  const std::pair<const char*, const char*> expected[] = {
      {"nullable", "false"},       {"collectionType", "vector"},
      {"idlMapped", "true"},       {"ilMapped", "true"},
      {"format", "number"},        {"precision", ""},
      {"databaseType", "DEFAULT"}, {"isDataStream", "false"},
      {"isDeprecated", "false"},   {"replaces", ""}};
  for (const auto& kv : expected) {
    EXPECT_TRUE(tags.Has(kv.first)) << kv.first;
    EXPECT_EQ(tags.Get(kv.first), kv.second) << kv.first;
  }
  // The options object's properties are the ones not mapped.
  const auto& optionTags = ClassNamed("ExternalDeviceOption").FindProperty("TclLibPath")->GetTagInfo();
  EXPECT_EQ(optionTags.Get("idlMapped"), "false");
  EXPECT_EQ(optionTags.Get("ilMapped"), "false");
}

struct EnumRow {
  const char* className;
  const char* name;
  std::vector<MetaEnumerationInfo::Entry> entries;
};

const EnumRow kEnumerations[] = {
    {"ExternalDeviceOption",
     "CommandTypeEnum",
     {{"TELNET_SESSION_CONNECT", "Connect telnet session to external device", 0},
      {"SSH_SESSION_CONNECT", "Connect SSH session to external device", 1},
      {"SESSION_DISCONNECT", "Disconnect session to external device", 2},
      {"GET_ALLPORTS", "Get ports information from external device", 3},
      {"GET_PORTSTATUS", "Refresh ports status from external device", 4},
      {"LOAD_CONFIG", "Load a predefined configuration file from local to external device", 5},
      {"WRITE_CONFIG", "Save config file from external device to local", 6},
      {"RESET", "Reset external device", 7},
      {"START_PORTSTATS", "Start port statistic polling on external device", 8},
      {"CUSTOM_POLLING", "Start polling for custom test case on external device", 9},
      {"CUSTOM1", "Execute custom1 command", 10},
      {"CUSTOM2", "Execute custom2 command", 11},
      {"CUSTOM3", "Execute custom3 command", 12},
      {"CUSTOM4", "Execute custom4 command", 13},
      {"CUSTOM5", "Execute custom5 command", 14},
      {"CUSTOM6", "Execute custom6 command", 15},
      {"CUSTOM7", "Execute custom7 command", 16},
      {"CUSTOM8", "Execute custom8 command", 17},
      {"CUSTOM9", "Execute custom9 command", 18},
      {"CUSTOM10", "Execute custom10 command", 19},
      {"LAST_COMMAND", "Reserve", 20}}},
    {"ExternalDeviceOption", "DeviceVantorTypeEnum", {{"EXDEVICE_VEXOR", "Vexor", 0}}},
    {"ExternalDeviceOption", "EnumFileLocation", {{"LOCALHOST", "Local Host", 0}}},
    {"ExternalDeviceSession",
     "EnumSessionType",
     {{"TELNET", "Telnet", 0}, {"SSH", "SSH", 1}, {"VMWARE", "VMware", 2}, {"DUMMY", "DUMMY", 3}}},
    {"ExternalDeviceSession", "EnumSshVersion", {{"AUTO", "Auto", 0}}},
    {"ExternalDeviceSession", "EnumSshAuthentication", {{"PASSWORD", "Password", 0}}},
    {"ExternalDeviceSession", "EnumSessionStatus", {{"CLOSED", "Closed", 0}, {"OPENED", "Opened", 1}}},
    {"ExternalDeviceRunConfigCommand", "RunningModeEnum", {{"BLOCKING", "Wait for command to complete", 0}}},
};

TEST(FrameEnumerations, AreRegisteredWithTheirClassesInOrder) {
  for (const EnumRow& row : kEnumerations) {
    SCOPED_TRACE(std::string(row.className) + "." + row.name);
    const CMetaClass& mc = ClassNamed(row.className);
    const MetaEnumerationInfo* e = mc.FindEnumeration(row.name);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->IsFlags());
    ASSERT_EQ(e->GetEntries().size(), row.entries.size());
    for (std::size_t i = 0; i < row.entries.size(); ++i) {
      EXPECT_EQ(e->GetEntries()[i].name, row.entries[i].name);
      EXPECT_EQ(e->GetEntries()[i].displayText, row.entries[i].displayText);
      EXPECT_EQ(e->GetEntries()[i].value, row.entries[i].value);
    }
  }
  // Only the classes above own enumerations.
  for (const ClassRow& cls : kClasses) {
    std::size_t expected = 0;
    for (const EnumRow& row : kEnumerations) expected += std::string(row.className) == cls.name;
    EXPECT_EQ(ClassNamed(cls.name).GetEnumerations().size(), expected) << cls.name;
  }
}

TEST(FrameEnumerations, ForeignEnumerationIsResolvedThroughItsOwner) {
  const CMetaProperty* app = ClassNamed("ExternalDeviceRunConfigCommand").FindProperty("Application");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->GetEnumClassId(), CExternalDeviceOption::CLASS_ID);
  ASSERT_NE(app->GetEnumeration(), nullptr);
  EXPECT_EQ(app->GetEnumeration(),
            ClassNamed("ExternalDeviceOption").FindEnumeration("DeviceVantorTypeEnum"));
  const CMetaProperty* mode = ClassNamed("ExternalDeviceRunConfigCommand").FindProperty("ExecutionMode");
  EXPECT_EQ(mode->GetEnumClassId(), 0x31033000u);
}

struct RelationRow {
  uint32_t id;
  const char* name;
  const char* type;
  const char* src;
  const char* dst;
  uint32_t minOccurs;
  uint32_t maxOccurs;
};

const RelationRow kRelations[] = {
    {0x31001001, "ParentProject", "ParentChild", "framework.Project", "ExternalDeviceOption", 1, 1},
    {0x31012001, "ParentConfig", "ParentChild", "core.ExternalDevice", "ExternalDeviceSession", 0, 1},
    {0x31013001, "ParentProject", "ParentChild", "framework.Project", "ExternalDummyDevice", 0, kUnbounded},
    {0x31013002, "CommandConfigMap", "CommandConfigMap", "ExternalDeviceRunConfigCommand",
     "ExternalDummyDevice", 0, 1},
    {0x31014001, "ParentConfig", "ParentChild", "ExternalDummyDevice", "ExternalDeviceDummySession", 1, 1},
    {0x31019001, "ParentConfig", "ParentChild", "core.ExternalDevice", "ExternalDeviceAssistant", 1, 1},
};

TEST(FrameRelations, AreRegisteredAsDescribed) {
  for (const RelationRow& row : kRelations) {
    SCOPED_TRACE(row.id);
    const RelationInfo* r = CRelationManager::Instance().FindRelation(row.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, row.name);
    EXPECT_EQ(r->typeName, row.type);
    EXPECT_EQ(r->srcClassRef, row.src);
    EXPECT_EQ(r->dstClassRef, row.dst);
    EXPECT_EQ(r->minOccurs, row.minOccurs);
    EXPECT_EQ(r->maxOccurs, row.maxOccurs);
    EXPECT_TRUE(r->saveAtSource);
    EXPECT_FALSE(r->allowDuplicate);
    EXPECT_FALSE(r->embedSrcInIlClass);
    EXPECT_FALSE(r->embedDstInIlClass);
    EXPECT_EQ(r->srcName, "none");
    EXPECT_EQ(r->dstName, "none");
  }
}

}  // namespace
}  // namespace configurator
}  // namespace kel
