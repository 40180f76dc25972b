#pragma once
// A project over a small template library whose devices talk to the in-process Device Vantor simulator over
// loopback. TypeA maps the port-listing, port-status and reset commands; TypeB maps none of them. The test
// holds the task hold throughout, as every caller of the model does; command runs release it while they
// wait, so replies are delivered meanwhile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frame/PluginEntry.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "sessions/ExternalDeviceSession.h"
#include "vantor_sim/Simulator.h"

namespace edc_ports_test {

constexpr const char kTestCaseRoot[] = "Templates/ExternalDevice/Quorvel/test_cases";
constexpr const char kContentLogger[] = "content.Device.configurator";
constexpr const char kUserLogger[] = "user.Device.configurator";

class PortsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "edc-ports-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    using kel::framework::CKelSystem;
    CKelSystem::SetTemplateRootPath(m_root + "/templates");
    CKelSystem::SetApplicationCommonDataPath(m_root + "/data");
    CKelSystem::SetApplicationInstallPath(m_root + "/install/bin");
    std::filesystem::create_directories(m_root + "/templates/ExternalDevice");

    Write(std::string(kTestCaseRoot) + "/CommandAliasConfig.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n</Configuration>\n");
    WriteType("TypeA",
              {{"GET_ALLPORTS", "ports.vxtc"}, {"GET_PORTSTATUS", "status.vxtc"}, {"RESET", "reset.vxtc"}});
    WriteType("TypeB", {{"CUSTOM1", "b1.vxtc"}});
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

  // A device of `type` under the project with its session and the named ports (made after the session, so
  // that the session sends them at its next apply).
  kel::configurator::CExternalDeviceSession* AddSession(const std::string& type,
                                                        const std::vector<std::string>& ports = {},
                                                        uint8_t sessionType = 0) {
    auto* device = kel::framework::CScriptableCreator::CreateT<kel::core::CExternalDevice>(project);
    EXPECT_NE(device, nullptr);
    if (device == nullptr) return nullptr;
    device->SetDeviceType(type);
    device->SetHostName("192.0.2." + std::to_string(++m_devices));
    auto* session =
        kel::framework::CScriptableCreator::CreateT<kel::configurator::CExternalDeviceSession>(device);
    EXPECT_NE(session, nullptr);
    if (session == nullptr) return nullptr;
    session->SetSessionType(sessionType);
    if (!ports.empty()) device->SetPortsInfo(ports, {});
    return session;
  }

  static kel::core::CExternalDevice* DeviceOf(kel::configurator::CExternalDeviceSession* session) {
    return dynamic_cast<kel::core::CExternalDevice*>(session->GetParent());
  }

  // The device's port of that name, or null.
  static kel::core::CExternalDevicePort* Port(kel::configurator::CExternalDeviceSession* session,
                                              const std::string& name) {
    for (kel::core::CExternalDevicePort* port : DeviceOf(session)->GetPorts())
      if (port->GetName() == name) return port;
    return nullptr;
  }

  // The device's ports as (name, status), in child order.
  static std::vector<std::pair<std::string, std::string>> PortsOf(
      kel::configurator::CExternalDeviceSession* session) {
    std::vector<std::pair<std::string, std::string>> out;
    for (kel::core::CExternalDevicePort* port : DeviceOf(session)->GetPorts())
      out.emplace_back(port->GetName(), port->GetPortStatus());
    return out;
  }

  // A command of class T made as the sequencer makes it; deleted at the end of the test.
  template <typename T>
  T* MakeCommand() {
    T* command = kel::framework::CScriptableCreator::CreateT<T>();
    EXPECT_NE(command, nullptr);
    if (command != nullptr) m_commands.push_back(command->GetObjectHandle());
    return command;
  }

  void Scenario(const std::string& yaml) { sim.loadScenarioText(yaml); }

  // Debug lines of the content logger are recorded while this lives.
  struct DebugLog {
    DebugLog() : logger(kel::framework::BLLLoggerFactory::GetInstance()->GetLogger(kContentLogger)) {
      logger->SetLevel(kel::framework::LogLevel::Debug);
    }
    ~DebugLog() { logger->ResetLevel(); }
    kel::framework::BLLLogger* logger;
  };

  kel::framework::CTaskHold hold;
  vantor_sim::Simulator sim;
  kel::framework::CScriptable* project = nullptr;

 private:
  void Write(const std::string& rel, const std::string& text) const {
    const std::filesystem::path full = std::filesystem::path(m_root) / "data" / rel;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
  }
  void WriteType(const std::string& type, const std::vector<std::pair<std::string, std::string>>& map) const {
    std::string body;
    for (const auto& [command, file] : map) {
      body += "  <Command type=\"" + command + "\" template=\"./" + file + "\"/>\n";
      Write(std::string(kTestCaseRoot) + "/" + type + "/" + file, "recorded\n");
    }
    Write(std::string(kTestCaseRoot) + "/" + type + "/CommandMap.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n" + body + "</Configuration>\n");
  }

  std::string m_root;
  kel::framework::StcHandle m_projectHandle = kel::framework::NULL_STCHANDLE;
  int m_devices = 0;
  std::vector<kel::framework::StcHandle> m_commands;
};

}  // namespace edc_ports_test
