#pragma once
// A project on a real template library in a temporary folder, talking to the in-process Device Vantor
// simulator over loopback. Shared by the sessions and commands suites. The test thread holds the task hold
// throughout, as a command task does.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kelhost/ApplyToILCommand.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceOption.h"
#include "lynrpc/lynrpc.h"
#include "plugin/PluginEntry.h"
#include "sessions/ExternalDeviceAssistant.h"
#include "sessions/ExternalDeviceSession.h"
#include "support/TempDir.h"
#include "vantor_sim/Simulator.h"

namespace edc_sessions_test {

using ::edc_test_support::TempDir;
using ::kel::configurator::CExternalDeviceAssistant;
using ::kel::configurator::CExternalDeviceOption;
using ::kel::configurator::CExternalDeviceSession;
using ::kel::core::CExternalDevice;
using ::kel::core::CExternalDevicePort;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;

constexpr const char kEndpointKey[] = "DeviceConfigurator.vantorEndpoint";
constexpr const char kSimulatedKey[] = "DeviceConfigurator.simulated";
constexpr const char kTclKey[] = "system.tclLibraryPath";

// These folders are relative to the temporary root; VexorFile and TypeFile turn them into the full
// paths that requests carry.
inline const char* const kVexorDir = "Templates/ExternalDevice/EDCScript/Vexor";
inline const char* const kTestCaseRoot = "Templates/ExternalDevice/Quorvel/test_cases";
inline const char* const kProfileDir = "Templates/ExternalDevice/Quorvel/session_profiles";

// Types "Router" and "DemoDUT" map GET_ALLPORTS to their getports.vxtc; "Bare" has no mapping file.
inline void WriteTemplateLibrary(const TempDir& dir) {
  // The contents are filler, as the tests compare paths only. The demo connection files that
  // DemoDUT sessions name are not written, so a start file is sent by name whether or not it
  // exists.
  for (const char* f : {"telnetconnection.vxtc", "sshconnection.vxtc", "stopconnection.vxtc"})
    dir.Write(std::string(kVexorDir) + "/" + f, "recorded\n");
  // The template path is relative to the folder of the map itself, so each type resolves it to its
  // own getports.vxtc.
  const std::string map =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n"
      "  <Command type=\"GET_ALLPORTS\" template=\"./getports.vxtc\" sessionType=\"0\" "
      "lastWriteTime=\"0\"/>\n"
      "</Configuration>\n";
  for (const char* type : {"Router", "DemoDUT"}) {
    dir.Write(std::string(kTestCaseRoot) + "/" + type + "/CommandMap.xml", map);
    dir.Write(std::string(kTestCaseRoot) + "/" + type + "/getports.vxtc", "recorded\n");
  }
  // The folder exists but holds no map, which gives the tests a device type without any command
  // mapping.
  dir.MakeDir(std::string(kTestCaseRoot) + "/Bare");
  dir.Write(std::string(kProfileDir) + "/common_telnet_.vxsp", "profile\n");
}

inline std::string Str(const lynrpc::Message& m, const char* name) { return m.get_member_string(1, name); }

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static local, so the plugin is registered once per process, while each test still asserts
    // on the stored result.
    static const bool registered = (PluginRegister() == 0);
    ASSERT_TRUE(registered);
    WriteTemplateLibrary(m_dir);
    ::kel::framework::CKelSystem::SetApplicationCommonDataPath(m_dir.Root());
    // The endpoint is known only once the simulator has started, so the key can't be added
    // earlier.
    m_sim.start();
    ::kel::framework::KelSystemConfiguration::AddKey(kEndpointKey, m_sim.endpoint());
    m_hold.emplace();
    m_project = CScriptableCreator::Create(::kel::framework::CProject::CLASS_ID);
    ASSERT_NE(m_project, nullptr);
    // The handle lets TearDown look the project up again rather than trust a pointer that a test
    // may have made stale.
    m_projectHandle = m_project->GetObjectHandle();
  }

  void TearDown() override {
    // Must come before the simulator stops and while the task hold is still held: deleting a
    // session on a connected device sends a DeleteSession request.
    if (CScriptable* p = ::kel::framework::CHandleRegistry::FindObject(m_projectHandle)) p->MarkDelete();
    m_hold.reset();
    m_sim.stop();
    // Includes keys that only single tests add, so no test has to clean up after itself.
    for (const char* key : {kEndpointKey, kSimulatedKey, kTclKey})
      ::kel::framework::KelSystemConfiguration::RemoveKey(key);
    ::kel::framework::CKelSystem::SetApplicationCommonDataPath("");
  }

  std::string VexorFile(const std::string& name) const {
    return m_dir.Path(std::string(kVexorDir) + "/" + name);
  }
  std::string TypeFile(const std::string& type, const std::string& name) const {
    return m_dir.Path(std::string(kTestCaseRoot) + "/" + type + "/" + name);
  }

  CExternalDevice* AddDevice(const std::string& type = "Router", const std::string& host = "10.0.0.7") {
    auto* device =
        dynamic_cast<CExternalDevice*>(CScriptableCreator::Create(CExternalDevice::CLASS_ID, m_project));
    // An ASSERT can't be used in a function that returns a value, so the failure is recorded and
    // null is returned.
    EXPECT_NE(device, nullptr);
    if (device != nullptr) {
      device->SetDeviceType(type);
      device->SetHostName(host);
    }
    return device;
  }
  // Returns null without recording a failure, because a refused second session is a result that
  // tests check for. Callers assert on the pointer themselves.
  CExternalDeviceSession* AddSession(CExternalDevice* device) {
    return dynamic_cast<CExternalDeviceSession*>(
        CScriptableCreator::Create(CExternalDeviceSession::CLASS_ID, device));
  }
  // The assistant is a child that the device already has; `device` must not be null.
  static CExternalDeviceAssistant* AssistantOf(CExternalDevice* device) {
    return dynamic_cast<CExternalDeviceAssistant*>(device->GetObject(CExternalDeviceAssistant::CLASS_ID));
  }
  CExternalDeviceOption* Options() const {
    return dynamic_cast<CExternalDeviceOption*>(m_project->GetObject(CExternalDeviceOption::CLASS_ID));
  }

  // The host's apply of the project: port validators, then the apply handlers of new and modified devices.
  void ApplyProject() {
    // Created without a parent, so deleting the project would not remove it; it is deleted by hand
    // after it has run.
    CScriptable* apply = CScriptableCreator::Create(::kel::framework::CApplyToILCommand::CLASS_ID);
    ASSERT_NE(apply, nullptr);
    dynamic_cast<::kel::framework::CCommand*>(apply)->Execute(false);
    apply->MarkDelete();
  }

  std::vector<lynrpc::Message> Received(const std::string& request) const {
    // Collects the messages into a vector of its own, so tests can go on using them after
    // clearReceived.
    std::vector<lynrpc::Message> out;
    for (const auto& r : m_sim.received(request)) out.push_back(r.message);
    return out;
  }
  std::size_t Count(const std::string& request) const { return m_sim.received(request).size(); }

  TempDir m_dir;
  vantor_sim::Simulator m_sim;
  ::kel::framework::CLogRecorder m_log;
  // Optional so that the hold can be taken in SetUp and released in the middle of TearDown,
  // instead of lasting as long as the fixture object.
  std::optional<::kel::framework::CTaskHold> m_hold;
  CScriptable* m_project = nullptr;
  ::kel::framework::StcHandle m_projectHandle = 0;
};

}  // namespace edc_sessions_test
