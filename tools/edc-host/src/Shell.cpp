#include "Shell.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "Console.h"
#include "ExitSignals.h"
#include "FileServers.h"
#include "InputError.h"
#include "LogCollector.h"
#include "ModelBuilder.h"
#include "Outputs.h"
#include "PluginLoader.h"
#include "ProjectFile.h"
#include "PropertyAccess.h"
#include "Report.h"
#include "ReportFile.h"
#include "ResultViews.h"
#include "SecretMask.h"
#include "SequenceFile.h"
#include "SequenceRunner.h"
#include "TempDir.h"
#include "Variables.h"
#include "YamlSupport.h"
#include "kelhost/Command.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Logger.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/ScriptableCreator.h"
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
using kel::framework::CCommand;
using kel::framework::CHandleRegistry;
using kel::framework::CKelSystem;
using kel::framework::CMetaClass;
using kel::framework::CMetaClassManager;
using kel::framework::CMetaProperty;
using kel::framework::CScriptable;
using kel::framework::CScriptableCreator;
using kel::framework::KelSystemConfiguration;

namespace {

const char kEndpointKey[] = "DeviceConfigurator.vantorEndpoint";
const char kSessionClass[] = "ExternalDeviceSession";
const char kDisconnectClass[] = "ExternalDeviceSessionDisconnectCommand";
const char kDeleteSession[] = "Dut_1.DeleteSession";
// How long the embedded simulator may take to receive the sessions' deletes before it stops.
constexpr std::chrono::milliseconds kDeleteWait{2000};

const char kNoApplicationWarning[] = "Device Vantor application hasn't been configured";

bool NamesTheApplication(const ProjectInput& project) {
  for (const PropertySetting& s : project.options)
    if (s.name == "ApplicationFileName" && !s.value.items.empty() && !s.value.items.front().empty())
      return true;
  return false;
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// The common data folder of the run, named before the files are read (they may name paths in it) and made
// only once they are good; `temp` keeps a temporary one alive for the run.
std::string DataDirPath(const RunPlan& plan, std::unique_ptr<TempDir>& temp) {
  if (!plan.dataDir.empty()) return Absolute(plan.dataDir);
  if (const char* env = std::getenv("KEL_COMMON_DATA_PATH"); env && *env) return env;
  temp = std::make_unique<TempDir>("edc-host");
  return temp->Path() + "/data";
}

void PrepareDataDir(const RunPlan& plan, const std::string& data, bool temporary, Console& console) {
  if (!plan.dataDir.empty()) {
    std::error_code ec;
    if (fs::exists(plan.dataDir, ec) && !fs::is_directory(plan.dataDir, ec))
      throw InputError(plan.dataDir, 0, 0, "--data-dir is not a folder");
    fs::create_directories(plan.dataDir, ec);
    if (ec) throw InputError(plan.dataDir, 0, 0, "cannot make the data folder: " + ec.message());
    return;
  }
  if (!temporary) return;
  const std::string bundled = ExamplesDir() + "/data";
  if (fs::is_directory(bundled)) {
    CopyTree(bundled, data);
    console.Err("edc-host: data folder " + data + " (a temporary copy of the bundled template library)");
  } else {
    fs::create_directories(data);
    console.Err("edc-host: data folder " + data + " (empty; the bundled library was not found)");
  }
}

// The sessions whose deletion reaches the Device Vantor: those of the devices with an open connection.
std::vector<CScriptable*> SessionsOfConnectedDevices(const CScriptable* project) {
  const CMetaClass* sc = CMetaClassManager::Instance().GetClass(kSessionClass);
  std::vector<CScriptable*> sessions;
  if (!project || !sc) return sessions;
  for (CScriptable* obj : project->GetObjects(CExternalDevice::CLASS_ID)) {
    auto* device = dynamic_cast<CExternalDevice*>(obj);
    if (!device || device->IsDeleted() || !device->IsConnected()) continue;
    for (CScriptable* session : device->GetObjects(sc->GetClassId()))
      if (!session->IsDeleted()) sessions.push_back(session);
  }
  return sessions;
}

// After a signal: the sessions still open on the Device Vantor are stopped ("Dut_1.StopSession"), as a
// disconnect step on them would, within what is left of the shutdown's bound.
void DisconnectOpenSessions(const CScriptable* project, const SecretMask& mask, Console& console) {
  const std::string signal = SignalName(TakenSignal());
  std::vector<uint32_t> open;
  for (CScriptable* session : SessionsOfConnectedDevices(project)) {
    const CMetaProperty* status = session->GetMetaClass().FindProperty("SessionStatus");
    if (status && PropertyToText(*session, *status, mask) == "OPENED")
      open.push_back(session->GetObjectHandle());
  }
  if (open.empty()) return;
  const std::string what = std::to_string(open.size()) + (open.size() == 1 ? " session" : " sessions");
  const int secondsLeft = SecondsToShutdownBound();
  if (secondsLeft == 0) {
    console.Err("edc-host: " + signal + ": " + what + " left open: the shutdown passed its bound");
    return;
  }
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(kDisconnectClass);
  auto* cmd = mc ? dynamic_cast<CCommand*>(CScriptableCreator::Create(*mc, nullptr)) : nullptr;
  if (!cmd) {
    console.Err("edc-host: " + signal + ": " + what + " left open: no " + kDisconnectClass +
                " could be made");
    return;
  }
  const uint32_t handle = cmd->GetObjectHandle();
  std::string error;
  try {
    SetHandleProperty(*cmd, FindPropertyByName(*mc, "HandleList"), open);
    // A second more: at the bound the host's interrupt ends the wait, as it ends every other.
    SetPropertyFromTexts(*cmd, FindPropertyByName(*mc, "WaitTime"), {std::to_string(secondsLeft + 1)});
    if (!cmd->Execute(false)) error = cmd->GetErrorText().empty() ? cmd->GetStatus() : cmd->GetErrorText();
  } catch (const std::exception& e) {
    error = e.what();
  }
  console.Err("edc-host: " + signal + ": " +
              (error.empty() ? "disconnected " + what
                             : "disconnecting " + what + " failed: \"" + mask.Apply(error) + "\""));
  if (CHandleRegistry::Instance().Find(handle) == cmd) cmd->MarkDelete();
}

struct RunInputs {
  ProjectInput project;
  SequenceInput sequence;
  std::optional<vantor_sim::Scenario> scenario;
};

// The sequence first: its variables are the project's too.
RunInputs ReadInputs(const RunPlan& plan, const HostOptions& options, const std::string& dataDir) {
  Variables variables;
  for (const auto& [name, value] : options.variables) variables.Add(name, value);
  variables.Add(Variables::kDataDir, dataDir);
  SequenceInput sequence = ReadSequenceFile(plan.sequence, &variables);
  RunInputs in{ReadProjectFile(plan.project, &variables), std::move(sequence), std::nullopt};
  if (!plan.scenario.empty()) {
    try {
      in.scenario = vantor_sim::Scenario::FromText(ReadInputFile(plan.scenario, "scenario"), plan.scenario);
    } catch (const vantor_sim::ScenarioError& e) {
      throw InputError(e.what());
    }
  }
  return in;
}

// Starts the embedded Device Vantor on a free local port; returns its endpoint. The recording goes into
// `recording`, which takes the place of the asked-for file when it is complete.
std::string StartEmbedded(vantor_sim::Simulator& sim, const HostOptions& options,
                          const std::optional<vantor_sim::Scenario>& scenario,
                          const vantor_sim::FileServerAddress& fileServers,
                          std::unique_ptr<WholeFile>& recording) {
  sim.setKeepReceived(false);
  sim.setFileServers(fileServers);
  if (scenario) sim.setScenario(*scenario);
  if (!options.record.empty()) {
    try {
      // A device or a pipe is recorded into as it is.
      if (!WholeFile::WrittenInPlace(options.record)) recording = std::make_unique<WholeFile>(options.record);
      sim.startRecording(recording ? recording->WritePath() : options.record);
    } catch (const std::exception& e) {
      throw InputError(options.record, 0, 0, std::string("cannot record: ") + e.what());
    }
  }
  sim.start("127.0.0.1", 0);
  return sim.endpoint();
}

std::string RemoteEndpoint(const HostOptions& options) {
  const std::string& host = options.vantorHost;
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
         std::to_string(options.vantorPort);
}

// What the steps of a run share once the host is set up.
struct RunContext {
  const HostOptions& options;
  const RunPlan& plan;
  Console& console;
  SecretMask& mask;
  RunFeed& feed;
  const std::string& dataDir;
  const std::string& endpoint;
};

// Prints the result tables, the result views, the steps not as expected and the count of steps (and the
// signal that interrupted the run, if one did); returns the exit status the steps make.
int PrintOutcome(const RunContext& run, const std::vector<StepOutcome>& outcomes,
                 const std::vector<CScriptable*>& objects, const ResultViews& views,
                 const std::vector<vantor_sim::TransferRecord>& transfers, const std::string& signal) {
  for (const std::string& table : ResultTables(objects, run.mask)) run.console.Out("\n" + table);
  if (!transfers.empty()) run.console.Out("\nFiles moved:");
  for (const std::string& line : TransferLines(transfers)) run.console.Out("  " + line);
  const std::vector<std::string> summary = views.Summary();
  for (std::size_t i = 0; i < summary.size(); ++i) run.console.Out((i == 0 ? "\n" : "") + summary[i]);
  const std::vector<std::string> notExpected = FormatUnexpectedSteps(outcomes);
  for (std::size_t i = 0; i < notExpected.size(); ++i) run.console.Out((i == 0 ? "\n" : "") + notExpected[i]);
  std::size_t unexpected = 0;
  std::size_t skipped = 0;
  for (const StepOutcome& o : outcomes) {
    skipped += o.skipped ? 1 : 0;
    unexpected += o.AsExpected() || o.skipped ? 0 : 1;
  }
  run.console.Out("\n" + std::to_string(outcomes.size()) + " steps, " +
                  std::to_string(outcomes.size() - unexpected - skipped) + " as expected, " +
                  std::to_string(unexpected) + " not" +
                  (skipped ? ", " + std::to_string(skipped) + " skipped" : std::string()) +
                  (signal.empty() ? std::string() : "; interrupted by " + signal));
  // A run that left steps out did not do what its sequence says.
  return unexpected || skipped ? 1 : 0;
}

void CloseProject(CScriptable* project, Console& console) {
  try {
    if (project) project->MarkDelete();
  } catch (const std::exception& e) {
    console.Err(std::string("edc-host: closing the project failed: ") + e.what());
  }
}

struct SequenceEnd {
  int status = 0;           // the exit status
  std::size_t deletes = 0;  // the session deletes that closing the project sends
};

// Lets a signal stop the runner while it lives.
class StopBySignal {
 public:
  StopBySignal(RunSignals& signals, SequenceRunner& runner) : m_signals(signals) {
    m_signals.SetHandlers([&runner](const std::string& reason) { runner.RequestStop(reason); },
                          [&runner](const std::string& reason) { runner.StopTeardown(reason); });
  }
  ~StopBySignal() { m_signals.SetHandlers({}, {}); }
  StopBySignal(const StopBySignal&) = delete;
  StopBySignal& operator=(const StopBySignal&) = delete;

 private:
  RunSignals& m_signals;
};

std::string TeardownStepText(int index) { return "teardown step " + std::to_string(index); }

// Builds the project, runs the sequence, prints and reports the outcome, then closes the project. After a
// signal the open sessions are disconnected before the outcome is reported.
SequenceEnd RunSequence(const RunContext& run, const RunInputs& inputs, vantor_sim::Simulator& sim,
                        RunSignals& signals) {
  kel::framework::CTaskHold hold;
  ModelBuilder model;
  model.Build(inputs.project, run.mask);
  // Every messenger talks to this Device Vantor, whatever the settings say; device addresses travel in the
  // requests only.
  KelSystemConfiguration::AddKey(kEndpointKey, run.endpoint);
  SequenceRunner runner(inputs.sequence, model, run.mask, run.console);
  runner.Prepare();
  std::vector<ResultViewInput> viewInputs = inputs.project.views;
  viewInputs.insert(viewInputs.end(), inputs.sequence.views.begin(), inputs.sequence.views.end());
  ResultViews views(std::move(viewInputs), model, run.mask);
  views.Prepare();
  // What a second signal would leave undone, in the order it is done.
  const std::size_t steps = inputs.sequence.steps.size();
  for (std::size_t i = 0; i < inputs.sequence.teardown.size(); ++i)
    RunSignals::Undone(TeardownStepText(static_cast<int>(steps + i + 1)));
  RunSignals::Undone("disconnect");
  RunSignals::Undone("outputs");
  const StopBySignal stopBySignal(signals, runner);
  const ReportResults stepResults(runner.Commands());
  run.feed.Started({Absolute(run.plan.project), Absolute(run.plan.sequence), run.dataDir,
                    run.options.embedded ? "embedded " + run.endpoint : run.endpoint, 0,
                    steps + inputs.sequence.teardown.size()});
  views.Start();
  const std::vector<StepOutcome> outcomes = runner.Run([&](const StepOutcome& o) {
    run.feed.StepEnded(o, stepResults.Find(model.Project()));
    if (o.teardown) RunSignals::Done(TeardownStepText(o.index));
  });
  views.Stop();
  if (TakenSignal()) DisconnectOpenSessions(model.Project(), run.mask, run.console);
  RunSignals::Done("disconnect");

  const std::vector<CScriptable*> objects = ReportObjects(model.ProjectObjects(), runner.Commands());
  SequenceEnd end;
  const std::vector<vantor_sim::TransferRecord> transfers = sim.transfers();
  const int signal = TakenSignal();
  const std::string signalName = signal ? SignalName(signal) : std::string();
  end.status = PrintOutcome(run, outcomes, objects, views, transfers, signalName);
  if (signal) end.status = 128 + signal;
  run.feed.Ended(end.status, signalName, outcomes, objects, views.Series(), transfers);
  // An output that could not be written fails the run, even when every step ended as expected.
  if (run.feed.Failed() && end.status == 0) end.status = 1;

  // The run ends as a host closing the project ends it: the project is deleted while the messengers are
  // still connected, so every session of a connected device sends "Dut_1.DeleteSession". The report above
  // keeps the state after the last step.
  end.deletes = SessionsOfConnectedDevices(model.Project()).size();
  if (run.options.embedded) sim.setKeepReceived(true);
  CloseProject(model.Project(), run.console);
  return end;
}

// False when the asked-for recording could not be written whole (said on stderr); an incomplete one does
// not replace the file.
bool StopEmbedded(vantor_sim::Simulator& sim, const HostOptions& options, std::size_t deletes,
                  std::unique_ptr<WholeFile>& recording, Console& console) {
  // The deletes travel without a reply; stopping at once could cut them off the recording.
  if (deletes && !sim.waitForRequest(kDeleteSession, kDeleteWait, deletes))
    console.Err("edc-host: the Device Vantor did not receive every " + std::string(kDeleteSession) +
                " in time");
  sim.stop();
  if (options.record.empty()) return true;
  sim.stopRecording();
  std::string error = sim.recordingError();
  try {
    if (recording && error.empty()) recording->Commit();
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (recording) recording->Discard();
  if (!error.empty()) console.Err("edc-host: the recording " + options.record + " is incomplete: " + error);
  return error.empty();
}

}  // namespace

std::string ExamplesDir() {
  if (const char* env = std::getenv("EDC_EXAMPLES_DIR"); env && *env) return env;
  return EDC_EXAMPLES_DIR;
}

int RunShell(const HostOptions& options, const RunPlan& plan, Console& console) {
  try {
    std::unique_ptr<TempDir> temp;
    const std::string dataDir = DataDirPath(plan, temp);
    RunInputs inputs = ReadInputs(plan, options, dataDir);
    inputs.sequence.stopOnFailure = inputs.sequence.stopOnFailure || options.stopOnFailure;
    // Before anything is made: a listen setting off loopback is a bad option.
    const vantor_sim::FileServerAddress fileServers =
        options.embedded ? ChooseLoopbackFileServers() : vantor_sim::FileServerAddress{};
    SecretMask mask;
    std::vector<NamedListener> outputs = MakeOutputs(options, mask);

    PrepareDataDir(plan, dataDir, temp != nullptr, console);

    CKelSystem::SetApplicationCommonDataPath(dataDir);
    CKelSystem::SetTemplateRootPath(dataDir + "/Templates");

    // Log lines reach the terminal only through the collector, which masks them.
    BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
    if (options.logLevel) BLLLoggerFactory::GetInstance()->SetGlobalLevel(*options.logLevel);
    LogCollector log(console, mask, kel::framework::LogLevel::Warn);
    // The options object joins the project, and looks for the application, before the file's options are
    // set: a project that names the application has no use for that warning.
    if (NamesTheApplication(inputs.project))
      log.SkipEcho([](const CollectedLine& l) { return l.text.rfind(kNoApplicationWarning, 0) == 0; });

    LoadAndRegisterPlugin(PluginPath(options.plugin));

    // The file servers the load and write steps start are found on PATH.
    PutOwnFolderFirstOnPath();
    vantor_sim::Simulator sim;
    std::unique_ptr<WholeFile> recording;
    const std::string endpoint = options.embedded
                                     ? StartEmbedded(sim, options, inputs.scenario, fileServers, recording)
                                     : RemoteEndpoint(options);
    RunFeed feed(std::move(outputs), log, mask, console);
    // From here a signal ends the run whole rather than the process.
    RunSignals signals;
    const SequenceEnd end =
        RunSequence({options, plan, console, mask, feed, dataDir, endpoint}, inputs, sim, signals);
    bool lost = options.embedded && !StopEmbedded(sim, options, end.deletes, recording, console);
    RunSignals::Done("outputs");
    if (console.OutputLost()) {
      console.Err("edc-host: the printed output could not be written to stdout");
      lost = true;
    }
    return lost && end.status == 0 ? 1 : end.status;
  } catch (const InputError& e) {
    console.Err(e.what());
    return 2;
  }
}

}  // namespace edc_host
