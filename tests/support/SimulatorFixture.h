#pragma once
// The common ground of the fixtures whose devices talk to the in-process Device Vantor simulator over
// loopback: a temporary template library, a project, and the commands a test makes, all removed again at
// the end. The test holds the task hold throughout, as every caller of the model does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "plugin/PluginEntry.h"
#include "sessions/ExternalDeviceSession.h"
#include "vantor_sim/Simulator.h"

namespace edc_test_support {

constexpr const char kTestCaseRoot[] = "Templates/ExternalDevice/Quorvel/test_cases";

class SimulatorFixture : public ::testing::Test {
 protected:
  // Points the host at a new temporary folder named after `pattern` (ending in XXXXXX).
  void MakeRoot(const std::string& pattern) {
    std::string path = (std::filesystem::temp_directory_path() / pattern).string();
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_root = path;
    using kel::framework::CKelSystem;
    CKelSystem::SetTemplateRootPath(m_root + "/templates");
    CKelSystem::SetApplicationCommonDataPath(m_root + "/data");
    CKelSystem::SetApplicationInstallPath(m_root + "/install/bin");
    std::filesystem::create_directories(m_root + "/templates/ExternalDevice");
  }

  // The connection scripts, then the simulator, the string resources and the project.
  void StartProject() {
    for (const char* name : {"telnetconnection.vxtc", "sshconnection.vxtc", "stopconnection.vxtc"})
      Write(std::string("Templates/ExternalDevice/EDCScript/Vexor/") + name, "fixed\n");

    sim.start();
    kel::framework::KelSystemConfiguration::AddKey("DeviceConfigurator.vantorEndpoint", sim.endpoint());
    ASSERT_EQ(PluginRegister(), 0);  // the string resources
    project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
    ASSERT_NE(project, nullptr);
    m_projectHandle = project->GetObjectHandle();
  }

  void TearDown() override {
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
      kel::framework::CScriptable* obj = kel::framework::CHandleRegistry::FindObject(*it);
      if (obj != nullptr) obj->MarkDelete();
    }
    if (kel::framework::CScriptable* p = kel::framework::CHandleRegistry::FindObject(m_projectHandle))
      p->MarkDelete();
    kel::framework::CProject::SetCurrentActiveInstance(nullptr);
    {
      kel::framework::CCtmReverseLock unhold;
      sim.stop();
    }
    kel::framework::KelSystemConfiguration::Clear();
    kel::framework::CKelSystem::ResetPaths();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }

  std::string TypeFolder(const std::string& type) const {
    return m_root + "/data/" + kTestCaseRoot + "/" + type;
  }

  // A device of `type` under the project with its session.
  kel::configurator::CExternalDeviceSession* AddSession(const std::string& type) {
    auto* device = kel::framework::CScriptableCreator::CreateT<kel::core::CExternalDevice>(project);
    EXPECT_NE(device, nullptr);
    if (device == nullptr) return nullptr;
    device->SetDeviceType(type);
    device->SetHostName("192.0.2." + std::to_string(++m_devices));
    auto* session =
        kel::framework::CScriptableCreator::CreateT<kel::configurator::CExternalDeviceSession>(device);
    EXPECT_NE(session, nullptr);
    return session;
  }

  // A command of class T made as the sequencer makes it; deleted at the end of the test.
  template <typename T>
  T* MakeCommand() {
    T* command = kel::framework::CScriptableCreator::CreateT<T>();
    EXPECT_NE(command, nullptr);
    if (command != nullptr) m_commands.push_back(command->GetObjectHandle());
    return command;
  }

  // The alias file, with `entries` (whole lines) between its tags.
  void WriteAliases(const std::string& entries) const {
    Write(std::string(kTestCaseRoot) + "/CommandAliasConfig.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n" + entries + "</Configuration>\n");
  }

  // The command map of `type`, mapping each command to its recorded test case, and the test cases.
  void WriteType(const std::string& type, const std::vector<std::pair<std::string, std::string>>& map) const {
    std::string body;
    for (const auto& [command, file] : map) {
      body += "  <Command type=\"" + command + "\" template=\"./" + file + "\"/>\n";
      Write(std::string(kTestCaseRoot) + "/" + type + "/" + file, "recorded\n");
    }
    Write(std::string(kTestCaseRoot) + "/" + type + "/CommandMap.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n" + body + "</Configuration>\n");
  }

  kel::framework::CTaskHold hold;
  vantor_sim::Simulator sim;
  kel::framework::CScriptable* project = nullptr;

 private:
  void Write(const std::string& rel, const std::string& text) const {
    const std::filesystem::path full = std::filesystem::path(m_root) / "data" / rel;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
  }

  std::string m_root;
  kel::framework::StcHandle m_projectHandle = kel::framework::NULL_STCHANDLE;
  int m_devices = 0;
  std::vector<kel::framework::StcHandle> m_commands;
};

}  // namespace edc_test_support
