#pragma once
// A project with its options object over a template library in a temporary folder. The settings file's
// place is fixed for the process on first use, so every test of a binary shares one template root and
// starts without a settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceOption.h"

namespace edc_test {

class OptionsFixture : public ::testing::Test {
 protected:
  static const std::string& TemplateRoot() {
    static TempDir root;
    return root.Root();
  }
  static std::string SettingsFile() { return TemplateRoot() + "/ExternalDevice/edcconfig.ini"; }

  void SetUp() override {
    using kel::framework::CKelSystem;
    CKelSystem::SetTemplateRootPath(TemplateRoot());
    CKelSystem::SetApplicationCommonDataPath(data.Root());
    CKelSystem::SetApplicationInstallPath(data.Path("install/bin"));
    kel::framework::KelSystemConfiguration::Clear();
    std::filesystem::create_directories(TemplateRoot() + "/ExternalDevice");
    std::filesystem::remove(SettingsFile());
    ASSERT_EQ(kel::configurator::CExternalDeviceOption::GetSettingsFilePath(), SettingsFile());
  }

  void TearDown() override {
    if (project != nullptr) project->MarkDelete();
    project = nullptr;
    kel::framework::CProject::SetCurrentActiveInstance(nullptr);
    kel::framework::KelSystemConfiguration::Clear();
    kel::framework::CKelSystem::ResetPaths();
  }

  // Creates the project; its options object joins it on the way.
  kel::configurator::CExternalDeviceOption* CreateProject() {
    project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
    EXPECT_NE(project, nullptr);
    options = kel::configurator::CExternalDeviceOption::GetCurrentOptionObject();
    EXPECT_NE(options, nullptr);
    return options;
  }

  // Template library places below the common data folder.
  std::string TestCaseRoot() const { return data.Path("Templates/ExternalDevice/Quorvel/test_cases"); }
  std::string TypeFolder(const std::string& type) const { return TestCaseRoot() + "/" + type; }
  std::string ScriptLibrary() const { return data.Path("Templates/ExternalDevice/EDCScript/Vexor"); }
  std::string ProfileFolder() const { return data.Path("Templates/ExternalDevice/Quorvel/session_profiles"); }

  kel::framework::CTaskHold hold;
  TempDir data;
  // Quiet defaults: no Vantor application or Tcl shell to be found unless a test puts one there.
  ScopedEnv path{"PATH", std::string("/nonexistent")};
  ScopedEnv tclLibrary{"TCL_LIBRARY", std::nullopt};
  ScopedEnv tclLibPath{"TCLLIBPATH", std::nullopt};
  ScopedDebugLogging debug;
  kel::framework::CLogRecorder log;
  kel::framework::CScriptable* project = nullptr;
  kel::configurator::CExternalDeviceOption* options = nullptr;
};

}  // namespace edc_test
