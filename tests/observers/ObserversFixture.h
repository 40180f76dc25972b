#pragma once
// A project over a small template library whose devices talk to the in-process Device Vantor simulator
// over loopback. TypeA maps START_PORTSTATS and CUSTOM_POLLING; TypeB maps neither. The test holds the
// task hold throughout, as every caller of the model does, and releases it only while it waits, so that
// replies and notifications are delivered meanwhile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frame/PluginEntry.h"
#include "kelhost/Command.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Logger.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "sessions/ExternalDeviceSession.h"
#include "vantor_sim/Simulator.h"

namespace edc_observers_test {

constexpr const char kTestCaseRoot[] = "Templates/ExternalDevice/Quorvel/test_cases";

class ObserversFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "edc-observers-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    using kel::framework::CKelSystem;
    CKelSystem::SetTemplateRootPath(m_root + "/templates");
    CKelSystem::SetApplicationCommonDataPath(m_root + "/data");
    CKelSystem::SetApplicationInstallPath(m_root + "/install/bin");
    std::filesystem::create_directories(m_root + "/templates/ExternalDevice");

    Write(std::string(kTestCaseRoot) + "/CommandAliasConfig.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n"
          "  <CustomizedCommand type=\"CUSTOM_POLLING\" alias=\"CPU load\"/>\n"
          "</Configuration>\n");
    // GET_ALLPORTS is what the sessions declare their ports with.
    WriteType(
        "TypeA",
        {{"START_PORTSTATS", "stats.vxtc"}, {"CUSTOM_POLLING", "poll.vxtc"}, {"GET_ALLPORTS", "ports.vxtc"}});
    WriteType("TypeB", {{"CUSTOM1", "b1.vxtc"}, {"GET_ALLPORTS", "ports.vxtc"}});
    for (const char* name : {"telnetconnection.vxtc", "sshconnection.vxtc", "stopconnection.vxtc"})
      Write(std::string("Templates/ExternalDevice/EDCScript/Vexor/") + name, "fixed\n");

    // The tests read the observers' trace lines; the console stays quiet meanwhile.
    kel::framework::BLLLoggerFactory::GetInstance()
        ->GetLogger("content.Device.configurator")
        ->SetLevel(kel::framework::LogLevel::Debug);
    kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
    // Fast notifications, so the tests need not wait long for them.
    sim.loadScenarioText("notifyIntervalMs: 20\n");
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
    kel::framework::BLLLoggerFactory::GetInstance()->GetLogger("content.Device.configurator")->ResetLevel();
    kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(true);
    kel::framework::KelSystemConfiguration::Clear();
    kel::framework::CKelSystem::ResetPaths();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }

  std::string TypeFolder(const std::string& type) const {
    return m_root + "/data/" + kTestCaseRoot + "/" + type;
  }

  // A device of `type` with the ports `ports` and its session of `sessionType`, opened on the simulator.
  kel::configurator::CExternalDeviceSession* AddOpenSession(const std::string& type,
                                                            const std::vector<std::string>& ports,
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
    // After the session exists, so that the ports are sent with its configuration.
    device->SetPortsInfo(ports, std::vector<std::string>(ports.size(), "UP"));
    EXPECT_TRUE(session->Connect());
    return session;
  }

  static kel::core::CExternalDevice* DeviceOf(kel::configurator::CExternalDeviceSession* session) {
    return kel::framework::ConvertToType<kel::core::CExternalDevice>(session->GetParent());
  }

  template <typename T>
  static T* ChildOf(kel::framework::CScriptable* parent) {
    return kel::framework::ConvertToType<T>(parent->GetObject(T::CLASS_ID));
  }

  // A command of class T made as the sequencer makes it; deleted at the end of the test.
  template <typename T>
  T* MakeCommand() {
    T* command = kel::framework::CScriptableCreator::CreateT<T>();
    EXPECT_NE(command, nullptr);
    if (command != nullptr) m_commands.push_back(command->GetObjectHandle());
    return command;
  }

  template <typename T>
  T* Run(const std::vector<kel::framework::CScriptable*>& targets) {
    T* command = MakeCommand<T>();
    if (command == nullptr) return nullptr;
    std::vector<uint32_t> handles;
    for (kel::framework::CScriptable* t : targets) handles.push_back(t->GetObjectHandle());
    command->GetHandleList().Set(handles);
    command->Execute();
    return command;
  }

  // Polls `done` with the task hold released between tries; false when 20 s pass first.
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      kel::framework::CCtmReverseLock unhold;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  bool WaitForRequest(const std::string& name, std::size_t count = 1) {
    kel::framework::CCtmReverseLock unhold;
    return sim.waitForRequest(name, std::chrono::seconds(20), count);
  }

  void StopSimulator(kel::core::CExternalDevice* device) {
    {
      kel::framework::CCtmReverseLock unhold;
      sim.stop();
    }
    ASSERT_TRUE(WaitUntil([&] { return !device->IsConnected(); }));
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

}  // namespace edc_observers_test
