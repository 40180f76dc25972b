#pragma once
// A project over a small template library whose devices talk to the in-process Device Vantor simulator
// over loopback. TypeA maps START_PORTSTATS and CUSTOM_POLLING; TypeB maps neither. The test holds the
// task hold throughout, as every caller of the model does, and releases it only while it waits, so that
// replies and notifications are delivered meanwhile.
#include <chrono>
#include <string>
#include <vector>

#include "kelhost/Command.h"
#include "kelhost/ExternalDevicePort.h"
#include "support/SimulatorFixture.h"

namespace edc_observers_test {

class ObserversFixture : public edc_test_support::SimulatorFixture {
 protected:
  void SetUp() override {
    MakeRoot();
    WriteAliases("  <CustomizedCommand type=\"CUSTOM_POLLING\" alias=\"CPU load\"/>\n");
    // GET_ALLPORTS is what the sessions declare their ports with.
    WriteType(
        "TypeA",
        {{"START_PORTSTATS", "stats.vxtc"}, {"CUSTOM_POLLING", "poll.vxtc"}, {"GET_ALLPORTS", "ports.vxtc"}});
    WriteType("TypeB", {{"CUSTOM1", "b1.vxtc"}, {"GET_ALLPORTS", "ports.vxtc"}});

    // The tests read the observers' trace lines; the console stays quiet meanwhile.
    kel::framework::BLLLoggerFactory::GetInstance()
        ->GetLogger("content.Device.configurator")
        ->SetLevel(kel::framework::LogLevel::Debug);
    kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
    // Fast notifications, so the tests need not wait long for them.
    sim.loadScenarioText("notifyIntervalMs: 20\n");
    StartProject();
  }

  void TearDown() override {
    SimulatorFixture::TearDown();
    kel::framework::BLLLoggerFactory::GetInstance()->GetLogger("content.Device.configurator")->ResetLevel();
    kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(true);
  }

  // A device of `type` with the ports `ports` and its session of `sessionType`, opened on the simulator.
  kel::configurator::CExternalDeviceSession* AddOpenSession(const std::string& type,
                                                            const std::vector<std::string>& ports,
                                                            uint8_t sessionType = 0) {
    kel::configurator::CExternalDeviceSession* session = AddSession(type);
    if (session == nullptr) return nullptr;
    session->SetSessionType(sessionType);
    // After the session exists, so that the ports are sent with its configuration.
    DeviceOf(session)->SetPortsInfo(ports, std::vector<std::string>(ports.size(), "UP"));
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
};

}  // namespace edc_observers_test
