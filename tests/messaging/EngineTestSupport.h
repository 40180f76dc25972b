#pragma once
// Fixture of the engine tests: an in-process simulator on a free loopback port as the one Device Vantor,
// a project with devices and sessions made through the host, and the task hold taken as a command task
// holds it. Replies come on the RPC dispatcher, which needs the hold: tests release it (CCtmReverseLock)
// whenever they wait for a delivery.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"
#include "kelhost/Project.h"
#include "kelhost/ResourceManager.h"
#include "kelhost/RpcManager.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "messaging/DeviceVantorMessages.h"
#include "sessions/ExternalDeviceCommandHelper.h"
#include "sessions/ExternalDeviceSession.h"
#include "support/Wait.h"
#include "vantor_sim/Simulator.h"

namespace kel {
namespace configurator {
namespace enginetest {

using ::kel::core::CExternalDevice;
using ::kel::framework::CCtmReverseLock;
using ::kel::framework::CLogRecorder;
using ::kel::framework::CProject;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::CTaskHold;
using ::kel::framework::LogLevel;

// Test cases the simulator answers late or never (CustomizedCommand's TestCaseFile).
constexpr const char kOkCase[] = "/lib/dut/ok.vxtc";
constexpr const char kSilentCase[] = "/lib/dut/silent.vxtc";
constexpr const char kLateCase[] = "/lib/dut/late.vxtc";
constexpr uint32_t kLateReplyMs = 1500;

inline std::string Scenario() {
  // The catalogue's IpAddr is no file server of this machine; the device moves no file here.
  return "rules:\n"
         "  - request: \"Dut_1.*Config\"\n"
         "    transfer: none\n"
         "  - request: Dut_1.CustomizedCommand\n"
         "    testCase: \"*silent.vxtc\"\n"
         "    noReply: true\n"
         "  - request: Dut_1.CustomizedCommand\n"
         "    testCase: \"*late.vxtc\"\n"
         "    delayMs: " +
         std::to_string(kLateReplyMs) + "\n";
}

// The line the RPC manager writes when it drops a reply nobody waits for any more.
constexpr const char kManagerDroppedPart[] = "has no waiting request; dropped";

// A response handler that records each call and judges the reply by its Return member. Thread-safe.
class CReplyLog {
 public:
  CReplyLog() : handler(::kel::framework::MakeDelegate(this, &CReplyLog::OnReply)) {}

  void OnReply(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) {
    session->SetCommandStatus(ReadReturnReply(*reply).ok ? CExternalDeviceSession::CMD_STATUS_SUCCEEDED
                                                         : CExternalDeviceSession::CMD_STATUS_FAILED);
    Record(session, context);
  }
  // Takes any reply form without reading it.
  void OnAnyReply(CExternalDeviceSession* session, lynrpc::Message*, void* context) {
    Record(session, context);
  }
  // Reads a member the reply does not have, as a handler given the wrong reply form would.
  void OnUnreadableReply(CExternalDeviceSession* session, lynrpc::Message* reply, void* context) {
    Record(session, context);
    ReadConfigPortsReply(*reply);
  }

  // Waits with the task hold released.
  bool WaitFor(std::size_t count) {
    CCtmReverseLock unhold;
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_sessions.size() >= count; });
  }
  std::vector<std::string> Sessions() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions;
  }
  std::vector<void*> Contexts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_contexts;
  }
  bool AllOnHeldDispatcher() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_allHeld;
  }

  ResponseHandler handler;

 private:
  void Record(CExternalDeviceSession* session, void* context) {
    const bool held = ::kel::framework::CTaskManager::Instance().IsHeldByCurrentThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.push_back(session->GetName());
    m_contexts.push_back(context);
    m_allHeld = m_allHeld && held;
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_sessions;
  std::vector<void*> m_contexts;
  bool m_allHeld = true;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::kel::framework::CResourceManager::Instance().AddStringResource(RES_SEND_MESSAGE_FAILED,
                                                                     "send message {1} failed ");
    auto* factory = ::kel::framework::BLLLoggerFactory::GetInstance();
    factory->SetConsoleEnabled(false);
    factory->GetLogger(kContentLoggerName)->SetLevel(LogLevel::Debug);
    factory->GetLogger(kUserLoggerName)->SetLevel(LogLevel::Debug);
    m_sim.loadScenarioText(Scenario());
    m_sim.start();
    ::kel::framework::KelSystemConfiguration::AddKey("DeviceConfigurator.vantorEndpoint", m_sim.endpoint());
    m_hold = std::make_unique<CTaskHold>();
    m_project = CScriptableCreator::CreateT<CProject>();
    ASSERT_NE(m_project, nullptr);
    m_pendingBefore = ::kel::framework::CRpcManager::Instance().PendingCount();
  }

  void TearDown() override {
    if (auto* p = ::kel::framework::CHandleRegistry::FindObject(m_project->GetObjectHandle()))
      p->MarkDelete();
    m_hold.reset();
    ::kel::framework::KelSystemConfiguration::RemoveKey("DeviceConfigurator.vantorEndpoint");
    m_sim.stop();
    auto* factory = ::kel::framework::BLLLoggerFactory::GetInstance();
    factory->GetLogger("host.rpc")->ResetLevel();
  }

  // A device under the project with its session; `connect` opens the device's messenger and the session on
  // the Device Vantor (declared and started), which runs commands on open sessions only.
  CExternalDeviceSession* AddSession(const std::string& name, bool connect = true) {
    auto* device = CScriptableCreator::CreateT<CExternalDevice>(m_project);
    EXPECT_NE(device, nullptr);
    auto* session = CScriptableCreator::CreateT<CExternalDeviceSession>(device);
    EXPECT_NE(session, nullptr);
    session->SetName(name);
    if (connect) {
      EXPECT_EQ(device->Connect(device->GetHostname(), 0, 10), 0);
      lynrpc::Message declare, start;
      BuildConfigSessionMessage(declare, session->GetObjectHandle(), name, "", "", "", device->GetHostname(),
                                SessionConfigValues(), "");
      BuildStartSessionMessage(start, session->GetObjectHandle(), 10);
      for (const lynrpc::Message* request : {&declare, &start}) {
        lynrpc::Message reply;
        EXPECT_EQ(::kel::framework::CRpcManager::Instance().SendSyncMessage(device, *request, reply, 10), 0);
        EXPECT_TRUE(ReadReturnReply(reply).ok) << request->get_request_name();
      }
    }
    return session;
  }

  static lynrpc::Message Custom(const CExternalDeviceSession* session, const char* testCase) {
    lynrpc::Message m;
    BuildCustomizedCommandMessage(m, session->GetObjectHandle(), testCase, 10);
    return m;
  }

  // Waits, with the hold released, until the RPC manager has dropped a reply nobody waits for.
  bool WaitForManagerDrop() {
    CCtmReverseLock unhold;
    return edc_test_support::WaitUntil([&] { return m_log.FindContaining(kManagerDroppedPart).has_value(); });
  }
  void WatchManagerDrops() {
    ::kel::framework::BLLLoggerFactory::GetInstance()->GetLogger("host.rpc")->SetLevel(LogLevel::Debug);
  }

  std::size_t Count(const std::string& text) const { return m_log.Count(text); }

  vantor_sim::Simulator m_sim;
  CLogRecorder m_log;
  std::unique_ptr<CTaskHold> m_hold;
  CProject* m_project = nullptr;
  std::size_t m_pendingBefore = 0;
};

}  // namespace enginetest
}  // namespace configurator
}  // namespace kel
