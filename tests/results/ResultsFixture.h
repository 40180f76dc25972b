#pragma once
// A project (with its options object, over an empty template library in a temporary folder) holding one
// or more external devices; the test holds the task hold throughout, as every caller of the model does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelhost/ExternalDevice.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "support/TempDir.h"

namespace edc_results_test {

class ProjectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kel::framework::CKelSystem::SetTemplateRootPath(m_root.Path("templates"));
    kel::framework::CKelSystem::SetApplicationCommonDataPath(m_root.Path("data"));
    kel::framework::CKelSystem::SetApplicationInstallPath(m_root.Path("install/bin"));
    m_root.MakeDir("templates/ExternalDevice");
    project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
    ASSERT_NE(project, nullptr);
  }

  void TearDown() override {
    if (project != nullptr && kel::framework::CProject::GetCurrentActiveInstance() == project)
      project->MarkDelete();
    kel::framework::CProject::SetCurrentActiveInstance(nullptr);
    kel::framework::KelSystemConfiguration::Clear();
    kel::framework::CKelSystem::ResetPaths();
  }

  kel::core::CExternalDevice* AddDevice(const std::vector<std::string>& ports) {
    auto* device = kel::framework::CScriptableCreator::CreateT<kel::core::CExternalDevice>(project);
    EXPECT_NE(device, nullptr);
    if (device != nullptr) device->SetPortsInfo(ports, std::vector<std::string>(ports.size(), "up"));
    return device;
  }

  kel::framework::CTaskHold hold;
  kel::framework::CScriptable* project = nullptr;

 private:
  edc_test_support::TempDir m_root;
};

}  // namespace edc_results_test
