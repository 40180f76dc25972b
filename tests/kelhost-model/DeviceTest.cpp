/*
 * Drives devices, ports, results and commands through their public calls and compares what comes
 * back. CScriptableCreator makes the objects, a parent given at creation owns them, and MarkDelete
 * on a root removes its tree, so a test ends by deleting the roots it made. The handle registry
 * and the active project are shared by the whole process, which is why handle counts are compared
 * as differences. Listener objects count notifications, including the one sent when a delegate is
 * registered.
 */
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "kelhost/ApplyToILCommand.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/ScriptableLocator.h"

namespace test_model {
namespace {

using kel::core::CExternalDevice;
using kel::core::CExternalDevicePort;

// Joins name and status in GetPorts order, so one comparison covers names, statuses and order. A
// port without a status gives text such as "eth2=".
std::vector<std::string> PortNames(const CExternalDevice& d) {
  std::vector<std::string> out;
  for (auto* p : d.GetPorts()) out.push_back(p->GetName() + "=" + p->GetPortStatus());
  return out;
}

TEST(DeviceTest, SetPortsInfoKeepsPortChildrenInStep) {
  auto* project = CScriptableCreator::CreateT<CProject>();
  auto* dev = CScriptableCreator::CreateT<CExternalDevice>(project);
  ASSERT_NE(dev, nullptr);
  Listener l;
  dev->RegisterPropertyChangeDelegate(CExternalDevice::PROP_PORT_LIST, MakeDelegate(&l, &Listener::OnChange));

  dev->SetPortsInfo({"eth0", "eth1"}, {"UP", "DOWN"});
  EXPECT_EQ(PortNames(*dev), (std::vector<std::string>{"eth0=UP", "eth1=DOWN"}));
  // eth1 is kept by pointer to show later that the same object survives. eth0 is kept by handle,
  // because it is about to be deleted and a pointer to it could no longer be used.
  auto* eth1 = dev->GetPorts()[1];
  const StcHandle eth0 = dev->GetPorts()[0]->GetObjectHandle();
  EXPECT_EQ(eth1->GetDevice(), dev);
  EXPECT_TRUE(eth1->m_isValid);

  // eth0 goes, eth1 stays the same object with a new status, eth2 is added; a short status list leaves the
  // rest as they are, and a repeated name counts once.
  dev->SetPortsInfo({"eth1", "eth2", "eth1"}, {"UP"});
  // A status belongs to the name at the same index: eth1 takes "UP" from index 0, while eth2 finds
  // nothing at index 1 and, being new, stays empty.
  EXPECT_EQ(PortNames(*dev), (std::vector<std::string>{"eth1=UP", "eth2="}));
  EXPECT_EQ(dev->GetPorts()[0], eth1);
  EXPECT_EQ(CHandleRegistry::Instance().Find(eth0), nullptr);
  EXPECT_EQ(dev->GetAsString(CExternalDevice::PROP_PORT_LIST), "eth1,eth2");

  dev->SetPortsInfo({"eth1", "eth2"}, {"UP", ""});  // same names: the port set does not change
  EXPECT_EQ(l.calls.size(), 3u);                    // registration + two changes of the set
  dev->SetPortsInfo({}, {});
  EXPECT_TRUE(dev->GetPorts().empty());
  project->MarkDelete();
}

TEST(DeviceTest, DevicePropertiesAndMessengerHostName) {
  auto* dev = CScriptableCreator::CreateT<CExternalDevice>();
  EXPECT_EQ(dev->GetHostName().ToString(), "127.0.0.1");
  EXPECT_EQ(dev->GetHostname(), "127.0.0.1");
  dev->SetHostName("10.1.1.5");
  EXPECT_EQ(dev->GetHostname(), "10.1.1.5");
  dev->SetDeviceType("DemoDUT");
  dev->SetEnablePrivilege(true);
  dev->SetPrivilegedPassword("enable");
  // Reading by the raw id ties 0x01004001 to the value that SetDeviceType wrote.
  EXPECT_EQ(dev->Get<std::string>(0x01004001), "DemoDUT");
  EXPECT_TRUE(dev->GetEnablePrivilege());
  EXPECT_EQ(dev->GetPrivilegedPassword(), "enable");
  EXPECT_FALSE(dev->IsConnected());
  dev->MarkDelete();
}

TEST(DeviceTest, ResultClearHonoursIsPropertyResettable) {
  auto* owner = dynamic_cast<CTestNode*>(CScriptableCreator::Create(CTestNode::CLASS_ID));
  auto* r = dynamic_cast<CTestResult*>(CScriptableCreator::Create(CTestResult::CLASS_ID, owner));
  // The result already has owner as its parent from creation; this adds a second relation, which
  // does not own it.
  owner->AddObject(r, ResultChild);
  r->Set(CTestResult::TOTAL, uint64_t{1234});
  r->Set(CTestResult::CPU_ID, 3u);
  r->Set(CTestResult::STAMP, std::string("12:00"));
  const std::string name = r->GetName();
  Listener l;
  r->RegisterPropertyChangeDelegate(CTestResult::TOTAL, MakeDelegate(&l, &Listener::OnChange));

  r->Clear();
  EXPECT_EQ(r->Get<uint64_t>(CTestResult::TOTAL), 0u);
  EXPECT_EQ(r->Get<std::string>(CTestResult::STAMP), "0");
  EXPECT_EQ(r->Get<uint32_t>(CTestResult::CPU_ID), 3u);  // not resettable
  EXPECT_EQ(r->GetName(), name);                         // framework.Scriptable's own are kept
  EXPECT_EQ(l.calls.size(), 2u);                         // the reset is a change like any other
  owner->MarkDelete();
}

// Builds a small configuration the way a host shell does and runs commands over it.
TEST(DeviceTest, ProgramLikeRun) {
  auto* project = CScriptableCreator::CreateT<CProject>();
  ASSERT_EQ(CProject::GetCurrentActiveInstance(), project);
  std::vector<CExternalDevice*> devices;
  for (const char* host : {"192.168.0.10", "192.168.0.11"}) {
    auto* d = dynamic_cast<CExternalDevice*>(CScriptableCreator::Create("core.ExternalDevice", project));
    ASSERT_NE(d, nullptr);
    // The id is looked up by name and the value set from text, so no compile-time property
    // constant is needed.
    const CMetaProperty* p = d->GetMetaClass().FindProperty("HostName");
    d->SetFromString(p->GetId(), host);
    d->SetPortsInfo({"1/1", "1/2"}, {"UP", "UP"});
    devices.push_back(d);
  }
  ScriptableVec ports;
  // No start object is given, so the search covers the active project: two devices with two ports
  // make four.
  ASSERT_TRUE(CScriptableLocator::GetObjects(ports, CExternalDevicePort::CLASS_ID));
  EXPECT_EQ(ports.size(), 4u);
  EXPECT_EQ(devices[1]->GetHostname(), "192.168.0.11");

  auto* cmd = dynamic_cast<CTestCommand*>(CScriptableCreator::Create("TestCommand"));
  ASSERT_TRUE(cmd->Execute(false));
  EXPECT_EQ(cmd->GetPassFailState(), CPassFailCommand::PASS_FAIL_STATE_PASSED);
  auto* apply = CScriptableCreator::CreateT<CApplyToILCommand>();
  EXPECT_TRUE(apply->Execute(false)) << apply->GetErrorText();

  // Counted while both commands exist, so they are in both counts and the difference is 1 + 2 + 4
  // = 7.
  const std::size_t live = CHandleRegistry::Instance().Count();
  EXPECT_TRUE(project->MarkDelete());
  EXPECT_EQ(CHandleRegistry::Instance().Count(), live - 7);  // project, two devices, four ports
  EXPECT_EQ(CProject::GetCurrentActiveInstance(), nullptr);
  // The commands were created without a parent, so deleting the project left them alive.
  cmd->MarkDelete();
  apply->MarkDelete();
}

}  // namespace
}  // namespace test_model
