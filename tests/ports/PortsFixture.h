#pragma once
// A project over a small template library whose devices talk to the in-process Device Vantor simulator over
// loopback. TypeA maps the port-listing, port-status and reset commands; TypeB maps none of them. The test
// holds the task hold throughout, as every caller of the model does; command runs release it while they
// wait, so replies are delivered meanwhile.
#include <string>
#include <utility>
#include <vector>

#include "kelhost/ExternalDevicePort.h"
#include "support/SimulatorFixture.h"

namespace edc_ports_test {

using edc_test_support::kTestCaseRoot;
constexpr const char kContentLogger[] = "content.Device.configurator";
constexpr const char kUserLogger[] = "user.Device.configurator";

class PortsFixture : public edc_test_support::SimulatorFixture {
 protected:
  void SetUp() override {
    MakeRoot();
    WriteAliases("");
    WriteType("TypeA",
              {{"GET_ALLPORTS", "ports.vxtc"}, {"GET_PORTSTATUS", "status.vxtc"}, {"RESET", "reset.vxtc"}});
    WriteType("TypeB", {{"CUSTOM1", "b1.vxtc"}});
    StartProject();
  }

  // A device of `type` under the project with its session and the named ports (made after the session, so
  // that the session sends them at its next apply).
  kel::configurator::CExternalDeviceSession* AddSession(const std::string& type,
                                                        const std::vector<std::string>& ports = {},
                                                        uint8_t sessionType = 0) {
    kel::configurator::CExternalDeviceSession* session = SimulatorFixture::AddSession(type);
    if (session == nullptr) return nullptr;
    session->SetSessionType(sessionType);
    if (!ports.empty()) DeviceOf(session)->SetPortsInfo(ports, {});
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

  void Scenario(const std::string& yaml) { sim.loadScenarioText(yaml); }

  // Debug lines of the content logger are recorded while this lives.
  struct DebugLog {
    DebugLog() : logger(kel::framework::BLLLoggerFactory::GetInstance()->GetLogger(kContentLogger)) {
      logger->SetLevel(kel::framework::LogLevel::Debug);
    }
    ~DebugLog() { logger->ResetLevel(); }
    kel::framework::BLLLogger* logger;
  };
};

}  // namespace edc_ports_test
