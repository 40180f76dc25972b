// Clearing results through the two callbacks PluginRegister hands to the host: what a project handle, a
// device handle and a stale handle reach.
#include <gtest/gtest.h>

#include <vector>

#include "ResultsFixture.h"
#include "kelhost/ClearResultHandlerRegistry.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "plugin/PluginEntry.h"
#include "results/ClearResultHandlers.h"
#include "results/ExternalDeviceCustomNCommandResults.h"
#include "results/ExternalDeviceCustomPollingCommandResults.h"
#include "results/ExternalDevicePortResults.h"
#include "results/ExternalDeviceRunConfigCommandResults.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareNicResults.h"
#include "results/ExternalDeviceVmwareResults.h"
#include "sessions/ExternalDeviceSession.h"
#include "sessions/ExternalDummyDevice.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::core::CExternalDevice;
using ::kel::framework::CClearResultHandlerRegistry;
using ::kel::framework::ClearResultHandler;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::ResultChild;

// Results made the way the observers and commands make them: a child that is also a result child.
template <typename T>
T* AddResult(CScriptable* owner) {
  // CreateT already links the new object below its owner; the extra link added here is what marks
  // it as a result. ASSERT needs a function returning void, so this uses EXPECT and guards the
  // null case by hand.
  T* r = CScriptableCreator::CreateT<T>(owner);
  EXPECT_NE(r, nullptr);
  if (r != nullptr) owner->AddObject(r, ResultChild);
  return r;
}

// One device's worth of filled results: port and VMware results under its port, custom and polling results
// under its session.
struct DeviceResults {
  // Borrowed pointers: this struct deletes nothing, and the objects live below the fixture's
  // project, so they must not be used after TearDown.
  CExternalDevice* device = nullptr;
  CExternalDevicePortResults* port = nullptr;
  CExternalDeviceVmwareResults* vmware = nullptr;
  CExternalDeviceVmwareCpuResults* cpu = nullptr;
  CExternalDeviceVmwareNicResults* nic = nullptr;
  CExternalDeviceCustom3CommandResults* custom = nullptr;
  CExternalDeviceCustomPollingCommandResults* polling = nullptr;

  // Gives the checked fields values that differ from their cleared state, so AllFilled and
  // AllCleared cannot hold together. Custom results are filled by zero-based index but read by
  // one-based column: index 0 is read back as GetColumn1 and index 6 as GetColumn7.
  void Fill() {
    port->SetTotalTxCount(11);
    port->SetTimestamp("t1");
    vmware->SetCpuCount(2);
    vmware->SetMemoryPercentUsage(50.5);
    cpu->SetCpuId(7);
    cpu->SetTotalUsedCpuTime(123);
    nic->SetNicId(8);
    nic->SetAvgTxRate(456);
    custom->SetCustomizedResult(0, "1.5");
    custom->SetCustomizedResult(6, "seven");
    polling->SetCustomizedResult(1, "2");
  }
  bool AllFilled() const {
    return port->GetTotalTxCount() == 11 && port->GetTimestamp() == "t1" && vmware->GetCpuCount() == 2 &&
           vmware->GetMemoryPercentUsage() == 50.5 && cpu->GetTotalUsedCpuTime() == 123 &&
           nic->GetAvgTxRate() == 456 && custom->GetColumn1() == 1.5 && custom->GetColumn7() == "seven" &&
           polling->GetColumn2() == 2;
  }
  // A cleared timestamp is the text "0", not an empty string, while a cleared text column is
  // empty. The CPU and NIC ids are left out because they survive a clear.
  bool AllCleared() const {
    return port->GetTotalTxCount() == 0 && port->GetTimestamp() == "0" && vmware->GetCpuCount() == 0 &&
           vmware->GetMemoryPercentUsage() == 0 && cpu->GetTotalUsedCpuTime() == 0 &&
           nic->GetAvgTxRate() == 0 && custom->GetColumn1() == 0 && custom->GetColumn7().empty() &&
           polling->GetColumn2() == 0;
  }
};

class ClearResults : public edc_results_test::ProjectFixture {
 protected:
  // Hangs the port and VMware results under the second port, so a clear that stopped at the first
  // one would leave them filled. The session is a child of the device itself, which gives the two
  // callbacks separate branches to walk.
  DeviceResults MakeDevice() {
    DeviceResults d;
    d.device = AddDevice({"eth0", "eth1"});
    CScriptable* port = d.device->GetPorts().at(1);
    d.port = AddResult<CExternalDevicePortResults>(port);
    d.vmware = AddResult<CExternalDeviceVmwareResults>(port);
    d.cpu = AddResult<CExternalDeviceVmwareCpuResults>(port);
    d.nic = AddResult<CExternalDeviceVmwareNicResults>(port);
    CScriptable* session = CScriptableCreator::Create(CExternalDeviceSession::CLASS_ID, d.device);
    EXPECT_NE(session, nullptr);
    d.custom = AddResult<CExternalDeviceCustom3CommandResults>(session);
    d.polling = AddResult<CExternalDeviceCustomPollingCommandResults>(session);
    d.Fill();
    return d;
  }
};

TEST_F(ClearResults, ProjectHandleClearsEveryDeviceAndKeepsTheCpuAndNicIds) {
  DeviceResults a = MakeDevice();
  DeviceResults b = MakeDevice();
  // The dummy device sits directly below the project, not below an external device, so the custom
  // callback has to reach its run results by another route than the sessions.
  auto* dummy = CScriptableCreator::CreateT<CExternalDummyDevice>(project);
  ASSERT_NE(dummy, nullptr);
  auto* run = AddResult<CExternalDeviceRunConfigCommandResults>(dummy);
  run->SetCustomizedResult(9, "ran");
  run->SetInputFileName("in.vxtc");

  CEdcPortClearResultsHandler::ClearResults(project->GetObjectHandle());
  // Only the port results so far.
  for (const DeviceResults* d : {&a, &b}) {
    EXPECT_EQ(d->port->GetTotalTxCount(), 0);
    EXPECT_EQ(d->cpu->GetTotalUsedCpuTime(), 0u);
    // Still 1.5: the port callback must leave the session branch alone, which shows that a full
    // clear takes both callbacks.
    EXPECT_EQ(d->custom->GetColumn1(), 1.5);
  }
  CEdcCustomCmdClearResultsHandler::ClearResults(project->GetObjectHandle());
  for (const DeviceResults* d : {&a, &b}) {
    EXPECT_TRUE(d->AllCleared());
    EXPECT_EQ(d->cpu->GetCpuId(), 7u);
    EXPECT_EQ(d->nic->GetNicId(), 8u);
  }
  EXPECT_EQ(run->GetColumn10(), "");
}

TEST_F(ClearResults, DeviceHandleClearsOnlyBelowThatDevice) {
  DeviceResults a = MakeDevice();
  DeviceResults b = MakeDevice();
  CEdcPortClearResultsHandler::ClearResults(a.device->GetObjectHandle());
  CEdcCustomCmdClearResultsHandler::ClearResults(a.device->GetObjectHandle());
  EXPECT_TRUE(a.AllCleared());
  EXPECT_TRUE(b.AllFilled());
}

TEST_F(ClearResults, StaleOrUnknownHandleDoesNothing) {
  DeviceResults a = MakeDevice();
  CScriptable* other = AddDevice({"p"});
  // The handle is read while the object is still alive. Deletion is asserted, since the loop would
  // otherwise run with a live handle and prove nothing about stale ones.
  const auto stale = other->GetObjectHandle();
  ASSERT_TRUE(other->MarkDelete());
  for (uint32_t handle : {stale, 0u, 0xFFFFFFF0u}) {
    EXPECT_NO_THROW(CEdcPortClearResultsHandler::ClearResults(handle));
    EXPECT_NO_THROW(CEdcCustomCmdClearResultsHandler::ClearResults(handle));
  }
  // Falling back to the whole project on an unknown handle would throw nothing but would empty
  // this device.
  EXPECT_TRUE(a.AllFilled());
}

TEST_F(ClearResults, HandleVecFormIgnoresTheListAndClearsTheCurrentProject) {
  DeviceResults a = MakeDevice();
  DeviceResults b = MakeDevice();
  // The list names one device and the second call gets none, yet both devices must end up cleared.
  // Honouring the lists would leave the first device's port results and both devices' custom
  // results filled.
  const std::vector<uint32_t> onlyB = {b.device->GetObjectHandle()};
  CEdcPortClearResultsHandler::ClearHandleVecResults(onlyB);
  CEdcCustomCmdClearResultsHandler::ClearHandleVecResults({});
  EXPECT_TRUE(a.AllCleared());
  EXPECT_TRUE(b.AllCleared());
}

TEST_F(ClearResults, PluginRegisterHandsTheHostBothCallbacksInOrderOnce) {
  // The second call must also return 0 and add nothing, so registering twice leaves two handlers,
  // not four.
  EXPECT_EQ(PluginRegister(), 0);
  EXPECT_EQ(PluginRegister(), 0);
  const std::vector<ClearResultHandler> expected = {
      ClearResultHandler(&CEdcPortClearResultsHandler::ClearResults),
      ClearResultHandler(&CEdcCustomCmdClearResultsHandler::ClearResults)};
  EXPECT_EQ(CClearResultHandlerRegistry::Instance().GetHandlers(), expected);

  // The host's clear reaches both.
  DeviceResults a = MakeDevice();
  CClearResultHandlerRegistry::Instance().ClearResults(project->GetObjectHandle());
  EXPECT_TRUE(a.AllCleared());
}

}  // namespace
}  // namespace configurator
}  // namespace kel
