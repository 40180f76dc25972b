#pragma once
// A project (with its options object, over an empty template library in a temporary folder) holding one
// or more external devices; the test holds the task hold throughout, as every caller of the model does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "kelhost/ExternalDevice.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"

namespace edc_results_test {

class ProjectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "edc-results-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    kel::framework::CKelSystem::SetTemplateRootPath(m_root + "/templates");
    kel::framework::CKelSystem::SetApplicationCommonDataPath(m_root + "/data");
    kel::framework::CKelSystem::SetApplicationInstallPath(m_root + "/install/bin");
    std::filesystem::create_directories(m_root + "/templates/ExternalDevice");
    project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
    ASSERT_NE(project, nullptr);
  }

  void TearDown() override {
    if (project != nullptr && kel::framework::CProject::GetCurrentActiveInstance() == project)
      project->MarkDelete();
    kel::framework::CProject::SetCurrentActiveInstance(nullptr);
    kel::framework::KelSystemConfiguration::Clear();
    kel::framework::CKelSystem::ResetPaths();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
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
  std::string m_root;
};

}  // namespace edc_results_test
