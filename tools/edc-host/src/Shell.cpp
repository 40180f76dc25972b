#include "Shell.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "Console.h"
#include "FileServers.h"
#include "InputError.h"
#include "LogCollector.h"
#include "ModelBuilder.h"
#include "PluginLoader.h"
#include "ProjectFile.h"
#include "Report.h"
#include "SecretMask.h"
#include "SequenceFile.h"
#include "SequenceRunner.h"
#include "TempDir.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Logger.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/TaskManager.h"
#include "vantor_sim/Scenario.h"
#include "vantor_sim/Simulator.h"

#ifndef EDC_EXAMPLES_DIR
#define EDC_EXAMPLES_DIR "examples"
#endif

namespace edc_host {

namespace fs = std::filesystem;
using kel::core::CExternalDevice;
using kel::framework::BLLLoggerFactory;
using kel::framework::CKelSystem;
using kel::framework::CMetaClass;
using kel::framework::CMetaClassManager;
using kel::framework::CScriptable;
using kel::framework::KelSystemConfiguration;

namespace {

const char kEndpointKey[] = "DeviceConfigurator.vantorEndpoint";
const char kSessionClass[] = "ExternalDeviceSession";
const char kDeleteSession[] = "Dut_1.DeleteSession";
// How long the embedded simulator may take to receive the sessions' deletes before it stops.
constexpr std::chrono::milliseconds kDeleteWait{2000};

std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// The common data folder of the run; `temp` keeps a temporary one alive for the run.
std::string PrepareDataDir(const RunPlan& plan, std::unique_ptr<TempDir>& temp, Console& console) {
  if (!plan.dataDir.empty()) {
    std::error_code ec;
    if (fs::exists(plan.dataDir, ec) && !fs::is_directory(plan.dataDir, ec))
      throw InputError(plan.dataDir, 0, 0, "--data-dir is not a folder");
    fs::create_directories(plan.dataDir, ec);
    if (ec) throw InputError(plan.dataDir, 0, 0, "cannot make the data folder: " + ec.message());
    return Absolute(plan.dataDir);
  }
  if (const char* env = std::getenv("KEL_COMMON_DATA_PATH"); env && *env) return env;
  temp = std::make_unique<TempDir>("edc-host");
  const std::string data = temp->Path() + "/data";
  const std::string bundled = ExamplesDir() + "/data";
  if (fs::is_directory(bundled)) {
    CopyTree(bundled, data);
    console.Err("edc-host: data folder " + data + " (a temporary copy of the bundled template library)");
  } else {
    fs::create_directories(data);
    console.Err("edc-host: data folder " + data + " (empty; the bundled library was not found)");
  }
  return data;
}

// The sessions whose deletion reaches the Device Vantor: those of the devices with an open connection.
std::size_t SessionsOfConnectedDevices(const CScriptable* project) {
  const CMetaClass* sc = CMetaClassManager::Instance().GetClass(kSessionClass);
  if (!project || !sc) return 0;
  std::size_t count = 0;
  for (CScriptable* obj : project->GetObjects(CExternalDevice::CLASS_ID)) {
    auto* device = dynamic_cast<CExternalDevice*>(obj);
    if (!device || device->IsDeleted() || !device->IsConnected()) continue;
    for (CScriptable* session : device->GetObjects(sc->GetClassId())) count += session->IsDeleted() ? 0 : 1;
  }
  return count;
}

}  // namespace

std::string ExamplesDir() {
  if (const char* env = std::getenv("EDC_EXAMPLES_DIR"); env && *env) return env;
  return EDC_EXAMPLES_DIR;
}

int RunShell(const HostOptions& options, const RunPlan& plan, Console& console) {
  try {
    const ProjectInput project = ReadProjectFile(plan.project);
    const SequenceInput sequence = ReadSequenceFile(plan.sequence);
    std::optional<vantor_sim::Scenario> scenario;
    if (!plan.scenario.empty()) {
      try {
        scenario = vantor_sim::Scenario::FromFile(plan.scenario);
      } catch (const vantor_sim::ScenarioError& e) {
        throw InputError(e.what());
      }
    }

    if (!options.report.empty()) {
      // Checked now so that a long run does not end without its report; a probe file is not left behind.
      std::error_code ec;
      const bool existed = fs::exists(options.report, ec);
      if (!std::ofstream(options.report, std::ios::app))
        throw InputError(options.report, 0, 0, "cannot write the report file");
      if (!existed) fs::remove(options.report, ec);
    }

    std::unique_ptr<TempDir> temp;
    const std::string dataDir = PrepareDataDir(plan, temp, console);
    CKelSystem::SetApplicationCommonDataPath(dataDir);
    CKelSystem::SetTemplateRootPath(dataDir + "/Templates");

    // Log lines reach the terminal only through the collector, which masks them.
    SecretMask mask;
    BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
    if (options.logLevel) BLLLoggerFactory::GetInstance()->SetGlobalLevel(*options.logLevel);
    LogCollector log(console, mask, kel::framework::LogLevel::Warn);

    LoadAndRegisterPlugin(PluginPath(options.plugin));

    PutOwnFolderFirstOnPath();
    vantor_sim::Simulator sim;
    std::string endpoint;
    if (options.embedded) {
      sim.setKeepReceived(false);
      sim.setFileServers(ChooseLoopbackFileServers());
      if (scenario) sim.setScenario(*scenario);
      if (!options.record.empty()) {
        try {
          sim.startRecording(options.record);
        } catch (const std::exception& e) {
          throw InputError(options.record, 0, 0, std::string("cannot record: ") + e.what());
        }
      }
      sim.start("127.0.0.1", 0);
      endpoint = sim.endpoint();
    } else {
      endpoint = (options.vantorHost.find(':') != std::string::npos ? "[" + options.vantorHost + "]"
                                                                    : options.vantorHost) +
                 ":" + std::to_string(options.vantorPort);
    }

    std::vector<StepOutcome> outcomes;
    std::vector<kel::framework::CScriptable*> objects;
    int status = 0;
    std::size_t deletes = 0;
    {
      kel::framework::CTaskHold hold;
      ModelBuilder model;
      model.Build(project, mask);
      // Every messenger talks to this Device Vantor, whatever the settings say; device addresses travel
      // in the requests only.
      KelSystemConfiguration::AddKey(kEndpointKey, endpoint);
      SequenceRunner runner(sequence, model, mask, console);
      runner.Prepare();
      outcomes = runner.Run();

      objects = ReportObjects(model.ProjectObjects(), runner.Commands());
      for (const std::string& table : ResultTables(objects, mask)) console.Out("\n" + table);
      const std::vector<vantor_sim::TransferRecord> transfers = sim.transfers();
      if (!transfers.empty()) console.Out("\nFiles moved:");
      for (const std::string& line : TransferLines(transfers)) console.Out("  " + line);
      int unexpected = 0;
      for (const StepOutcome& o : outcomes) unexpected += o.AsExpected() ? 0 : 1;
      status = unexpected ? 1 : 0;
      console.Out("\n" + std::to_string(outcomes.size()) + " steps, " +
                  std::to_string(outcomes.size() - unexpected) + " as expected, " +
                  std::to_string(unexpected) + " not");
      if (!options.report.empty()) {
        nlohmann::ordered_json report = BuildReport(outcomes, objects, log.Lines(), mask);
        report["exitStatus"] = status;
        report["project"] = Absolute(plan.project);
        report["sequence"] = Absolute(plan.sequence);
        report["dataDir"] = dataDir;
        report["vantor"] = options.embedded ? "embedded " + endpoint : endpoint;
        report["transfers"] = TransfersToJson(transfers);
        WriteReport(options.report, report);
      }

      // The run ends as a host closing the project ends it: the project is deleted while the messengers
      // are still connected, so every session of a connected device sends "Dut_1.DeleteSession". The
      // report above keeps the state after the last step.
      deletes = SessionsOfConnectedDevices(model.Project());
      if (options.embedded) sim.setKeepReceived(true);
      try {
        if (CScriptable* project = model.Project()) project->MarkDelete();
      } catch (const std::exception& e) {
        console.Err(std::string("edc-host: closing the project failed: ") + e.what());
      }
    }
    if (options.embedded) {
      // The deletes travel without a reply; stopping at once could cut them off the recording.
      if (deletes && !sim.waitForRequest(kDeleteSession, kDeleteWait, deletes))
        console.Err("edc-host: the Device Vantor did not receive every " + std::string(kDeleteSession) +
                    " in time");
      sim.stop();
    }
    return status;
  } catch (const InputError& e) {
    console.Err(e.what());
    return 2;
  }
}

}  // namespace edc_host
