/*
 * Checks what the options object does when it joins a project: it fills itself with command alias
 * and device type objects, taken from the library folders or made by default. Joining happens
 * inside CreateProject, so a test lays out folders and files before that call. Types and Aliases
 * read the children afresh on each call, so a count taken after leaving and joining again would
 * reveal duplicates.
 */
#include <gtest/gtest.h>

#include "OptionsFixture.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceTypeConfig.h"

using namespace kel::configurator;
using kel::framework::CScriptable;
using kel::framework::LogLevel;

namespace {

class JoinProjectTest : public edc_test::OptionsFixture {
 protected:
  std::vector<CExternalDeviceTypeConfig*> Types() const {
    std::vector<CExternalDeviceTypeConfig*> types;
    for (CScriptable* obj : options->GetObjects(CExternalDeviceTypeConfig::CLASS_ID)) {
      types.push_back(dynamic_cast<CExternalDeviceTypeConfig*>(obj));
    }
    return types;
  }
  // The order of GetObjects is kept, and the index checks below rely on it.
  std::vector<CExternalDeviceCommandAliasConfig*> Aliases() const {
    std::vector<CExternalDeviceCommandAliasConfig*> aliases;
    for (CScriptable* obj : options->GetObjects(CExternalDeviceCommandAliasConfig::CLASS_ID)) {
      aliases.push_back(dynamic_cast<CExternalDeviceCommandAliasConfig*>(obj));
    }
    return aliases;
  }
};

}  // namespace

TEST_F(JoinProjectTest, EmptyLibraryGivesAliasesAndVMachine) {
  CreateProject();
  const auto aliases = Aliases();
  ASSERT_EQ(aliases.size(), 20u);
  // The position equals the command type, running from 0 to 19.
  for (std::size_t i = 0; i < aliases.size(); ++i) {
    EXPECT_EQ(aliases[i]->GetCommandType(), i);
    EXPECT_EQ(aliases[i]->GetAlias(), "");
  }
  const auto types = Types();
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0]->GetExternalDeviceType(), "VMachine");
  EXPECT_TRUE(types[0]->GetIsVirtualMachine());
  // The default type lives in memory alone; joining creates no folder for it.
  EXPECT_FALSE(std::filesystem::exists(TypeFolder("VMachine")));

  const std::string missing = TestCaseRoot() + "/CommandAliasConfig.xml";
  auto warn = log.Find("command alias configuration file: " + missing + " doesn't exist");
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->level, LogLevel::Warn);
  EXPECT_EQ(warn->logger, "user.Device.configurator");
  // One warning for the file, not one for each of the 20 aliases.
  EXPECT_EQ(log.Count("command alias configuration file: " + missing + " doesn't exist"), 1u);
}

TEST_F(JoinProjectTest, VMachineFromTheLibraryIsNotMadeTwice) {
  // With both folders in place, a missing check for an existing VMachine would give three types
  // instead of two.
  std::filesystem::create_directories(TypeFolder("VMachine"));
  std::filesystem::create_directories(TypeFolder("Lab1"));
  CreateProject();
  const auto types = Types();
  ASSERT_EQ(types.size(), 2u);
  int vmachines = 0;
  for (auto* type : types) vmachines += type->GetExternalDeviceType() == "VMachine";
  EXPECT_EQ(vmachines, 1);
  EXPECT_TRUE(log.Contains("ExternalDeviceTypeConfig object for VMachine already exists"));
}

TEST_F(JoinProjectTest, AliasesFromTheFileAndJoiningAgain) {
  // The file names a single command, yet the full set of 20 is still made.
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/CommandAliasConfig.xml",
             "<Configuration><CustomizedCommand type=\"CUSTOM1\" alias=\"Ping all\"/></Configuration>");
  CreateProject();
  ASSERT_EQ(Aliases().size(), 20u);
  EXPECT_EQ(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM1), "Ping all");

  // The project is opened again: the same options object joins once more and creates no second set.
  project->RemoveObject(options);
  // Leaving the project keeps the children, which is what the next join has to notice.
  EXPECT_EQ(Aliases().size(), 20u);
  project->AddObject(options);
  EXPECT_EQ(Aliases().size(), 20u);
  EXPECT_EQ(Types().size(), 1u);
  EXPECT_EQ(CExternalDeviceOption::GetCommandAlias(CExternalDeviceOption::CUSTOM1), "Ping all");
}

TEST_F(JoinProjectTest, OtherRelationChangesDoNothing) {
  CreateProject();
  project->RemoveObject(options);
  // Drops the missing-file warning of the first join, so that its absence below means something.
  log.Clear();
  // Attached below an object that is not a project, and linked as a result child.
  CScriptable* other = kel::framework::CScriptableCreator::Create(CExternalDeviceTypeConfig::CLASS_ID);
  ASSERT_NE(other, nullptr);
  other->AddObject(options);
  other->RemoveObject(options);
  project->AddObject(options, kel::framework::ResultChild);
  EXPECT_EQ(Aliases().size(), 20u);
  EXPECT_EQ(Types().size(), 1u);
  // No alias file exists here, so another pass over the library would have logged the warning
  // again.
  EXPECT_FALSE(log.FindContaining("doesn't exist").has_value());
  project->RemoveObject(options, kel::framework::ResultChild);
  project->AddObject(options);
  other->MarkDelete();
}
