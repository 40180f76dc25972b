#include "BenchProject.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "RawClients.h"
#include "commands/ExternalDeviceCustomNCommand.h"
#include "commands/ExternalDeviceSessionConnectCommand.h"
#include "frame/CommandTypes.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Logger.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceOption.h"
#include "messaging/DeviceVantorMessages.h"
#include "plugin/PluginEntry.h"

namespace edc_bench {
namespace {

namespace fs = std::filesystem;
using kel::configurator::CExternalDeviceSession;

constexpr const char kTestCaseRoot[] = "data/Templates/ExternalDevice/Quorvel/test_cases";

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Counts the replies the RPC manager delivers to its delegate; the benchmark thread waits for a number of
// them with its task hold released, since the delivering RPC thread takes it.
class CReplyCount {
 public:
  void OnReply(uint16_t status, lynrpc::Message*, void*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_done;
    if (status != 0) ++m_failures;
    m_changed.notify_all();
  }
  kel::framework::ResponseDelegate Delegate() {
    return kel::framework::MakeDelegate(this, &CReplyCount::OnReply);
  }
  // False when they are not all in within a minute.
  bool WaitFor(uint64_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_done >= count; });
  }
  uint64_t Failures() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_done = 0;
  uint64_t m_failures = 0;
};

}  // namespace

CBenchProject* CBenchProject::s_instance = nullptr;

CBenchProject& CBenchProject::Instance() {
  if (s_instance == nullptr) s_instance = new CBenchProject();  // lives to the end, see the header
  return *s_instance;
}

void CBenchProject::RemoveFiles() {
  std::error_code ignored;
  if (s_instance != nullptr) fs::remove_all(s_instance->m_root, ignored);
}

CBenchProject::CBenchProject() {
  kel::framework::CTaskHold hold;
  m_root = (fs::temp_directory_path() / ("edc-bench-engine-" + std::to_string(::getpid()))).string();
  WriteLibrary();
  using kel::framework::CKelSystem;
  CKelSystem::SetTemplateRootPath(m_root + "/templates");
  CKelSystem::SetApplicationCommonDataPath(m_root + "/data");
  CKelSystem::SetApplicationInstallPath(m_root + "/install/bin");
  kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);

  m_sim.start("127.0.0.1", 0);
  m_endpoint = m_sim.endpoint();
  kel::framework::KelSystemConfiguration::AddKey("DeviceConfigurator.vantorEndpoint", m_endpoint);
  if (PluginRegister() != 0) throw std::runtime_error("PluginRegister failed");
  m_project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
  if (m_project == nullptr) throw std::runtime_error("cannot make the project");
  m_sim.setKeepReceived(false);
}

std::size_t CBenchProject::CountReceived(const std::function<void()>& run) {
  m_sim.setKeepReceived(true);
  m_sim.clearReceived();
  run();
  const std::size_t count = m_sim.received().size();
  m_sim.clearReceived();
  m_sim.setKeepReceived(false);
  return count;
}

void CBenchProject::WriteLibrary() const {
  const fs::path root(m_root);
  fs::create_directories(root / "templates/ExternalDevice");
  for (const char* name : {"telnetconnection.vxtc", "sshconnection.vxtc", "stopconnection.vxtc"})
    WriteFile(root / "data/Templates/ExternalDevice/EDCScript/Vexor" / name, "recorded\n");
  const fs::path testCases = root / kTestCaseRoot;
  WriteFile(testCases / "CommandAliasConfig.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n"
            "  <CustomizedCommand type=\"CUSTOM1\" alias=\"Show version\"/>\n</Configuration>\n");
  WriteFile(testCases / kBenchDeviceType / "CommandMap.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n"
            "  <Command type=\"CUSTOM1\" template=\"./custom1.vxtc\"/>\n</Configuration>\n");
  WriteFile(testCases / kBenchDeviceType / "custom1.vxtc", "recorded\n");
}

std::vector<CExternalDeviceSession*> CBenchProject::Sessions(std::size_t count, std::string& error) {
  if (m_sessions.size() < count &&
      !AddSessions(m_project, m_sessions.size(), count - m_sessions.size(), m_sessions, error))
    return {};

  std::vector<CExternalDeviceSession*> sessions;
  for (std::size_t i = 0; i < count; ++i) {
    sessions.push_back(kel::framework::ConvertToType<CExternalDeviceSession>(
        kel::framework::CHandleRegistry::FindObject(m_sessions[i])));
  }
  if (m_connected < count) {
    const std::vector<uint32_t> handles(m_sessions.begin() + static_cast<std::ptrdiff_t>(m_connected),
                                        m_sessions.begin() + static_cast<std::ptrdiff_t>(count));
    if (!ConnectSessions(handles, error)) return {};
    m_connected = count;
  }
  return sessions;
}

bool AddSessions(kel::framework::CScriptable* project, std::size_t first, std::size_t count,
                 std::vector<kel::framework::StcHandle>& handles, std::string& error) {
  for (std::size_t n = first; n < first + count; ++n) {
    auto* device = kel::framework::CScriptableCreator::CreateT<kel::core::CExternalDevice>(project);
    if (device == nullptr) {
      error = "cannot make a device";
      return false;
    }
    device->SetDeviceType(kBenchDeviceType);
    device->SetHostName("10." + std::to_string(n / 65536 % 256) + "." + std::to_string(n / 256 % 256) + "." +
                        std::to_string(n % 256));
    auto* session = kel::framework::CScriptableCreator::CreateT<CExternalDeviceSession>(device);
    if (session == nullptr) {
      error = "cannot make a session";
      return false;
    }
    handles.push_back(session->GetObjectHandle());
  }
  return true;
}

bool ConnectSessions(const std::vector<uint32_t>& handles, std::string& error) {
  auto* connect =
      kel::framework::CScriptableCreator::CreateT<kel::configurator::CExternalDeviceSessionConnectCommand>();
  connect->GetHandleList().Set(handles);
  const bool passed = connect->Execute();
  if (!passed) error = "the connect command failed: " + connect->GetErrorText();
  connect->MarkDelete();
  return passed;
}

lynrpc::Message CBenchProject::CustomRequest(CExternalDeviceSession& session) const {
  const std::string testCase = kel::configurator::CExternalDeviceOption::GetTemplateFileName(
      &session, kel::configurator::CommandTypes::CUSTOM1);
  lynrpc::Message request;
  kel::configurator::BuildCustomizedCommandMessage(request, session.GetObjectHandle(), testCase,
                                                   kBenchWaitTime);
  return request;
}

std::vector<CExternalDeviceSession*> BenchSessions(benchmark::State& state, std::size_t count) {
  std::string error;
  auto sessions = CBenchProject::Instance().Sessions(count, error);
  if (sessions.empty()) state.SkipWithError(error.c_str());
  return sessions;
}

void RunCustomCommand(benchmark::State& state, std::size_t count) {
  kel::framework::CTaskHold hold;
  const auto sessions = BenchSessions(state, count);
  if (sessions.empty()) return;
  std::vector<uint32_t> handles;
  for (CExternalDeviceSession* session : sessions) handles.push_back(session->GetObjectHandle());
  auto* command =
      kel::framework::CScriptableCreator::CreateT<kel::configurator::CExternalDeviceCustom1Command>();
  command->GetHandleList().Set(handles);
  command->SetWaitTime(kBenchWaitTime);
  if (!command->Execute()) {
    state.SkipWithError(("the custom command failed: " + command->GetErrorText()).c_str());
  } else if (CBenchProject::Instance().CountReceived([&] { command->Execute(); }) != count) {
    state.SkipWithError("a run of the custom command makes more than one round trip per session");
  } else {
    for (auto _ : state) {
      if (!command->Execute()) {
        state.SkipWithError(("the custom command failed: " + command->GetErrorText()).c_str());
        break;
      }
    }
  }
  command->MarkDelete();
}

void RunRpcRequests(benchmark::State& state, std::size_t count) {
  std::vector<lynrpc::Message> requests;
  std::vector<kel::framework::Messenger*> messengers;
  {
    kel::framework::CTaskHold hold;
    for (CExternalDeviceSession* session : BenchSessions(state, count)) {
      requests.push_back(CBenchProject::Instance().CustomRequest(*session));
      messengers.push_back(kel::framework::ConvertToType<kel::core::CExternalDevice>(session->GetParent()));
    }
    if (requests.empty()) return;
  }
  CReplyCount replies;
  uint64_t sent = 0;
  // Sent under the hold and waited for without it, as the engine does, so that the deliveries meet the
  // sends as it does in a command run.
  kel::framework::CTaskHold hold;
  for (auto _ : state) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (kel::framework::CRpcManager::Instance().SendAsyncMessage(
              messengers[i], requests[i], replies.Delegate(), nullptr, 0, true) != 0) {
        state.SkipWithError("a request was refused");
        return;
      }
    }
    sent += requests.size();
    bool all = false;
    {
      kel::framework::CCtmReverseLock unhold;
      all = replies.WaitFor(sent);
    }
    if (!all) {
      state.SkipWithError("replies are missing");
      return;
    }
  }
  if (replies.Failures() != 0) state.SkipWithError("the peer answered with errors");
}

void RunRawRoundTrips(benchmark::State& state, std::size_t count) {
  std::vector<lynrpc::Message> requests;
  {
    kel::framework::CTaskHold hold;
    for (CExternalDeviceSession* session : BenchSessions(state, count))
      requests.push_back(CBenchProject::Instance().CustomRequest(*session));
    if (requests.empty()) return;
  }
  CRawClients clients(CBenchProject::Instance().Endpoint(), requests.size());
  for (auto _ : state) clients.RoundTrips(requests);
}

}  // namespace edc_bench
