#pragma once
// The common ground of the fixtures whose devices talk to the in-process Device Vantor simulator over
// loopback: a temporary template library, a project, and the commands a test makes, all removed again at
// the end. The test holds the task hold throughout, as every caller of the model does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "plugin/PluginEntry.h"
#include "sessions/ExternalDeviceSession.h"
#include "support/TempDir.h"
#include "vantor_sim/Simulator.h"

namespace edc_test_support {

constexpr const char kTestCaseRoot[] = "Templates/ExternalDevice/Quorvel/test_cases";

class SimulatorFixture : public ::testing::Test {
 protected:
  // Points the host at the test's temporary folder.
  void MakeRoot();

  // The connection scripts, then the simulator, the string resources and the project.
  void StartProject();

  void TearDown() override;

  std::string TypeFolder(const std::string& type) const;

  // A device of `type` under the project with its session.
  kel::configurator::CExternalDeviceSession* AddSession(const std::string& type);

  // A command of class T made as the sequencer makes it; deleted at the end of the test.
  template <typename T>
  T* MakeCommand() {
    T* command = kel::framework::CScriptableCreator::CreateT<T>();
    EXPECT_NE(command, nullptr);
    if (command != nullptr) m_commands.push_back(command->GetObjectHandle());
    return command;
  }

  // The alias file, with `entries` (whole lines) between its tags.
  void WriteAliases(const std::string& entries) const;

  // The command map of `type`, mapping each command to its recorded test case, and the test cases.
  void WriteType(const std::string& type, const std::vector<std::pair<std::string, std::string>>& map) const;

  // Polls `done` with the task hold released between tries, so that replies and notifications are
  // delivered meanwhile; false when the wait limit passes first.
  static bool WaitUntil(const std::function<bool()>& done);

  kel::framework::CTaskHold hold;
  vantor_sim::Simulator sim;
  kel::framework::CScriptable* project = nullptr;

 private:
  void Write(const std::string& rel, const std::string& text) const;

  TempDir m_root;
  kel::framework::StcHandle m_projectHandle = kel::framework::NULL_STCHANDLE;
  int m_devices = 0;
  std::vector<kel::framework::StcHandle> m_commands;
};

}  // namespace edc_test_support
