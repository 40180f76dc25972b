#pragma once
// A project whose dummy devices talk to the in-process Device Vantor simulator, with the system's Tcl
// library and the test packages "vexor" 1.4 and "edc" 3.4 in the template library's script folder, so the
// project's Tcl interpreter can be made. The test holds the task hold throughout.
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/ExternalDeviceRunConfigCommand.h"
#include "environment/TclInterp.h"
#include "kelhost/KelSystem.h"
#include "library/ExternalDeviceOption.h"
#include "results/ExternalDeviceRunConfigCommandResults.h"
#include "sessions/ExternalDeviceDummySession.h"
#include "sessions/ExternalDummyDevice.h"
#include "support/SimulatorFixture.h"

namespace edc_replay_test {

using ::kel::configurator::CExternalDeviceDummySession;
using ::kel::configurator::CExternalDeviceOption;
using ::kel::configurator::CExternalDeviceRunConfigCommand;
using ::kel::configurator::CExternalDeviceRunConfigCommandResults;
using ::kel::configurator::CExternalDummyDevice;

constexpr const char kTclLibrary[] = "/usr/share/tcltk/tcl8.6";
constexpr const char kTclKey[] = "system.tclLibraryPath";

class ReplayFixture : public edc_test_support::SimulatorFixture {
 protected:
  // `dataFolder` names the common data folder inside the test's folder.
  void StartReplayProject(const std::string& dataFolder = "data") {
    MakeRoot();
    const std::filesystem::path root =
        std::filesystem::path(kel::framework::CKelSystem::GetApplicationCommonDataPath()).parent_path();
    kel::framework::CKelSystem::SetApplicationCommonDataPath((root / dataFolder).string());
    const std::string scripts = Data("Templates/ExternalDevice/EDCScript/Vexor");
    for (const char* package : {"vexor", "edc"}) {
      std::filesystem::create_directories(scripts);
      std::filesystem::copy(std::string(EDC_SOURCE_DIR) + "/tests/options/data/" + package,
                            scripts + "/" + package, std::filesystem::copy_options::recursive);
    }
    // Found silently when the options object joins the project.
    kel::framework::KelSystemConfiguration::AddKey(kTclKey, kTclLibrary);
    StartProject();
    options = CExternalDeviceOption::GetCurrentOptionObject();
    ASSERT_NE(options, nullptr);
  }

  static std::string Data(const std::string& rel) {
    return kel::framework::CKelSystem::GetApplicationCommonDataPath() + "/" + rel;
  }
  // Makes `rel` (and its folders) under the data folder; returns its path.
  static std::string File(const std::string& rel) {
    const std::filesystem::path full = Data(rel);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << "recorded\n";
    return full.string();
  }
  static std::string Folder(const std::string& rel) {
    std::filesystem::create_directories(Data(rel));
    return Data(rel);
  }

  // The dummy devices under the project.
  std::vector<kel::framework::CScriptable*> DummyDevices() const {
    return project->GetObjects(CExternalDummyDevice::CLASS_ID);
  }

  // A replay command with its paths and wait time, run to its end.
  CExternalDeviceRunConfigCommand* Replay(const std::string& workspace, const std::string& input,
                                          uint32_t waitTime = 20) {
    auto* command = MakeCommand<CExternalDeviceRunConfigCommand>();
    if (command == nullptr) return nullptr;
    command->SetWorkspace(workspace);
    command->SetInputFileName(input);
    command->SetWaitTime(waitTime);
    command->Execute();
    return command;
  }
  void Rerun(CExternalDeviceRunConfigCommand* command) { command->Execute(); }

  CExternalDeviceOption* options = nullptr;
  kel::framework::CLogRecorder log;
};

}  // namespace edc_replay_test
