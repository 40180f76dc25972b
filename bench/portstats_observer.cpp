// A port-statistics notification of P ports decoded from its frame alone, next to the same frame decoded
// and handed to the device's port-statistics observer, which fills the result objects under the ports.
// The device, its ports and its session are made as the plug-in makes them, on the in-process simulator,
// and the statistics are started by the start command. Prints the ratio of the medians per P.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "commands/ExternalDevicePortStatsStartCommand.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Logger.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "lynrpc/lynrpc.h"
#include "messaging/DeviceVantorMessages.h"
#include "observers/EDCPortStatsObject.h"
#include "plugin/PluginEntry.h"
#include "sessions/ExternalDeviceSession.h"
#include "vantor_sim/Simulator.h"

namespace {

namespace fs = std::filesystem;
namespace wire = lynrpc::wire;
using kel::configurator::CEDCPortStatsObject;
using kel::configurator::CExternalDevicePortStatsStartCommand;
using kel::configurator::CExternalDeviceSession;
using kel::core::CExternalDevice;
using kel::framework::CScriptableCreator;

constexpr int kSizes[] = {10, 100, 1000};

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// One started port-statistics subscription of a device with P ports, and two notification frames of it
// whose counters differ, so that every delivery changes every result.
struct Device {
  CEDCPortStatsObject* observer = nullptr;
  std::vector<uint8_t> frames[2];
};

// The template library, the simulator and the project, made once and kept to the end of the program.
class CWorld {
 public:
  CWorld() : m_root(fs::temp_directory_path() / ("edc-bench-portstats-" + std::to_string(::getpid()))) {
    using kel::framework::CKelSystem;
    const fs::path data = m_root / "data";
    CKelSystem::SetTemplateRootPath((m_root / "templates").string());
    CKelSystem::SetApplicationCommonDataPath(data.string());
    CKelSystem::SetApplicationInstallPath((m_root / "install/bin").string());
    fs::create_directories(m_root / "templates/ExternalDevice");
    const fs::path cases = data / "Templates/ExternalDevice/Quorvel/test_cases";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n";
    Write(cases / "CommandAliasConfig.xml", head + "</Configuration>\n");
    Write(cases / "Stats/CommandMap.xml", head +
                                              "  <Command type=\"START_PORTSTATS\" template=\"./stats.vxtc\"/>\n"
                                              "  <Command type=\"GET_ALLPORTS\" template=\"./ports.vxtc\"/>\n"
                                              "</Configuration>\n");
    Write(cases / "Stats/stats.vxtc", "recorded\n");
    Write(cases / "Stats/ports.vxtc", "recorded\n");
    for (const char* name : {"telnetconnection.vxtc", "sshconnection.vxtc", "stopconnection.vxtc"})
      Write(data / "Templates/ExternalDevice/EDCScript/Vexor" / name, "fixed\n");

    // The frames below are the only notifications the observers get.
    m_sim.loadScenarioText(
        "rules:\n  - request: Dut_1.RequestPortStatsNotification\n    notify: {intervalMs: 3600000}\n");
    m_sim.setKeepReceived(false);
    m_sim.start();
    kel::framework::KelSystemConfiguration::AddKey("DeviceConfigurator.vantorEndpoint", m_sim.endpoint());
    // The string resources, as the host loads the plug-in.
    if (PluginRegister() == 0) m_project = CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
  }

  ~CWorld() {
    if (m_project != nullptr) m_project->MarkDelete();
    kel::framework::CProject::SetCurrentActiveInstance(nullptr);
    {
      kel::framework::CCtmReverseLock unhold;
      m_sim.stop();
    }
    kel::framework::KelSystemConfiguration::Clear();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  // The device of `ports` ports, made on first use; null (after a line on stderr) when it cannot be made.
  const Device* Get(int ports) {
    auto it = m_devices.find(ports);
    if (it == m_devices.end()) it = m_devices.emplace(ports, Make(ports)).first;
    return it->second.observer != nullptr ? &it->second : nullptr;
  }

 private:
  Device Make(int ports) {
    Device made;
    if (m_project == nullptr) return Fail(made, "no project (or the plug-in did not register)");
    auto* device = CScriptableCreator::CreateT<CExternalDevice>(m_project);
    if (device == nullptr) return Fail(made, "no device");
    device->SetDeviceType("Stats");
    device->SetHostName("192.0.2." + std::to_string(m_devices.size() + 1));
    auto* session = CScriptableCreator::CreateT<CExternalDeviceSession>(device);
    if (session == nullptr) return Fail(made, "no session");
    std::vector<std::string> names;
    for (int p = 0; p < ports; ++p) names.push_back("port" + std::to_string(p));
    device->SetPortsInfo(names, std::vector<std::string>(names.size(), "UP"));
    if (!session->Connect()) return Fail(made, "the session does not connect");

    auto* start = CScriptableCreator::CreateT<CExternalDevicePortStatsStartCommand>();
    if (start == nullptr) return Fail(made, "no start command");
    start->GetHandleList().Set(std::vector<uint32_t>{session->GetObjectHandle()});
    start->Execute();
    const bool started = start->IsPassed();
    const std::string error = start->GetErrorText();
    start->MarkDelete();
    if (!started) return Fail(made, "the start command failed: " + error);
    auto* observer = kel::framework::ConvertToType<CEDCPortStatsObject>(
        device->GetObject(CEDCPortStatsObject::CLASS_ID, kel::framework::ParentChild));
    if (observer == nullptr) return Fail(made, "no observer");

    std::vector<uint32_t> handles;
    for (kel::core::CExternalDevicePort* port : device->GetPorts()) handles.push_back(port->GetObjectHandle());
    for (int tick = 0; tick < 2; ++tick)
      made.frames[tick] = wire::encode_frame(wire::FrameKind::Notification, 0,
                                             Notification(observer->GetObjectHandle(), handles, tick + 1));
    made.observer = observer;
    return made;
  }

  static Device& Fail(Device& made, const std::string& why) {
    std::fprintf(stderr, "portstats_observer: %s\n", why.c_str());
    return made;
  }

  // A "Dut_1.PortStatsNotify" as the Device Vantor sends it at `tick`.
  static lynrpc::Message Notification(uint32_t notifier, const std::vector<uint32_t>& ports, int64_t tick) {
    lynrpc::Message m;
    m.set_msg_type(kel::configurator::kDutDataMsgType);
    m.set_request_name(kel::configurator::kDutPortStatsNotify);
    m.add_member(kel::configurator::kDutMemberGroup, "asyncNotifierId", notifier);
    lynrpc::Tm_array ids(lynrpc::TMV_UINT32);
    lynrpc::Tm_array results(lynrpc::TMV_STRUCT);
    for (std::size_t k = 0; k < ports.size(); ++k) {
      const int64_t scale = static_cast<int64_t>(k + 1);
      ids.add_member(ports[k]);
      lynrpc::Tm_struct e;
      e.add_member("Timestamp", std::string("2010-07-12 14:03:09"));
      e.add_member("TotalTxCount", tick * 1000 * scale);
      e.add_member("TotalRxCount", tick * 900 * scale);
      e.add_member("TotalTxRate", 100 * scale + tick);
      e.add_member("TotalRxRate", 90 * scale + tick);
      results.add_member(e);
    }
    m.add_member(kel::configurator::kDutMemberGroup, "PortIdList", ids);
    m.add_member(kel::configurator::kDutMemberGroup, "ResultList", results);
    m.add_member(kel::configurator::kDutMemberGroup, "ErrNo", std::string("NONE"));
    m.add_member(kel::configurator::kDutMemberGroup, "ErrorInfo", std::string());
    return m;
  }

  fs::path m_root;
  vantor_sim::Simulator m_sim;
  kel::framework::CScriptable* m_project = nullptr;
  std::map<int, Device> m_devices;
};

CWorld* g_world = nullptr;

const Device* Setup(benchmark::State& state) {
  const Device* device = g_world->Get(static_cast<int>(state.range(0)));
  if (device == nullptr) state.SkipWithError("the device could not be set up");
  return device;
}

void BM_Decode(benchmark::State& state) {
  const Device* device = Setup(state);
  if (device == nullptr) return;
  std::size_t tick = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& frame = device->frames[tick++ & 1];
    wire::Frame decoded = wire::decode_frame(frame.data(), frame.size());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_DecodeAndObserve(benchmark::State& state) {
  const Device* device = Setup(state);
  if (device == nullptr) return;
  // The first notification makes the result objects; the runs measure the steady state of updates.
  for (const std::vector<uint8_t>& frame : device->frames) {
    wire::Frame decoded = wire::decode_frame(frame.data(), frame.size());
    device->observer->OnNotifyMsg(0, &decoded.message, nullptr);
  }
  std::size_t tick = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& frame = device->frames[tick++ & 1];
    wire::Frame decoded = wire::decode_frame(frame.data(), frame.size());
    device->observer->OnNotifyMsg(0, &decoded.message, nullptr);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_Decode)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeAndObserve)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
  // A decoded notification of 1000 ports is freed whole; without these, glibc hands the top of the heap
  // back to the system after every decode and faults it in again, by an amount that depends on what else
  // the heap holds, which swamps the work compared.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  // Model code runs under the task hold, as the RPC thread holds it while it delivers.
  kel::framework::CTaskHold hold;
  edc_bench::CRatioReporter reporter;
  {
    CWorld world;
    g_world = &world;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_world = nullptr;
  }
  std::string sizes, ratios;
  for (int ports : kSizes) {
    const double observed = reporter.Ns("BM_DecodeAndObserve/" + std::to_string(ports));
    const double decoded = reporter.Ns("BM_Decode/" + std::to_string(ports));
    if (observed <= 0 || decoded <= 0) continue;
    std::printf("decode + observer / decode, %d ports: %.2f us / %.2f us = %.2f\n", ports, observed / 1e3,
                decoded / 1e3, observed / decoded);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", observed / decoded);
    sizes += (sizes.empty() ? "" : " / ") + std::to_string(ports);
    ratios += (ratios.empty() ? "" : " / ") + std::string(ratio);
  }
  if (!ratios.empty()) {
    std::printf(
        "row: decode + port-statistics observer vs decode alone | %s | %s | at most 1.3, linear\n",
        sizes.c_str(), ratios.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
