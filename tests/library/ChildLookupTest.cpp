// The look-ups of device types by name, command configs by command type and aliases by command type answer
// from indexes the parents keep; whatever happens to the children, they must answer as a scan of the
// children in child order does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../options/OptionsFixture.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceTypeConfig.h"

using namespace kel::configurator;
using kel::framework::CScriptable;
using kel::framework::CScriptableCreator;
using Opt = CExternalDeviceOption;

namespace {

class ChildLookupTest : public edc_test::OptionsFixture {
 protected:
  void SetUp() override {
    OptionsFixture::SetUp();
    for (const char* type : {"Lab1", "Lab2"}) std::filesystem::create_directories(TypeFolder(type));
    CreateProject();
  }

  CExternalDeviceTypeConfig* NewType(const std::string& name) {
    auto* type = dynamic_cast<CExternalDeviceTypeConfig*>(
        CScriptableCreator::Create(CExternalDeviceTypeConfig::CLASS_ID, options));
    type->SetExternalDeviceType(name);
    return type;
  }
  CExternalDeviceCommandConfig* NewCommand(CExternalDeviceTypeConfig* type, uint8_t commandType) {
    auto* command = dynamic_cast<CExternalDeviceCommandConfig*>(
        CScriptableCreator::Create(CExternalDeviceCommandConfig::CLASS_ID, type));
    command->SetCommand(commandType);
    return command;
  }
  CExternalDeviceCommandAliasConfig* Alias(uint8_t commandType) {
    return dynamic_cast<CExternalDeviceCommandAliasConfig*>(Opt::GetCommandAliasObject(commandType));
  }

  // What a scan of the children gives.
  CExternalDeviceTypeConfig* ScanType(const std::string& name) const {
    for (CScriptable* obj : options->GetObjects(CExternalDeviceTypeConfig::CLASS_ID)) {
      auto* type = dynamic_cast<CExternalDeviceTypeConfig*>(obj);
      if (type->GetExternalDeviceType() == name) return type;
    }
    return nullptr;
  }
  static CExternalDeviceCommandConfig* ScanCommand(const CExternalDeviceTypeConfig* type, uint8_t t) {
    for (CScriptable* obj : type->GetObjects(CExternalDeviceCommandConfig::CLASS_ID)) {
      auto* command = dynamic_cast<CExternalDeviceCommandConfig*>(obj);
      if (!command->IsDeleted() && command->GetCommand() == t) return command;
    }
    return nullptr;
  }
  CScriptable* ScanAlias(uint8_t t) const {
    for (CScriptable* obj : options->GetObjects(CExternalDeviceCommandAliasConfig::CLASS_ID)) {
      if (dynamic_cast<CExternalDeviceCommandAliasConfig*>(obj)->GetCommandType() == t) return obj;
    }
    return nullptr;
  }

  // Every name any step uses, every command type of every type, every alias.
  void ExpectLookupsAsScans(const std::string& step) {
    for (const char* name : {"Lab1", "Lab2", "Lab3", "Moved", "", "VMachine"}) {
      EXPECT_EQ(Opt::GetDutTypeConfig(name), ScanType(name)) << step << ": type " << name;
    }
    for (CScriptable* obj : options->GetObjects(CExternalDeviceTypeConfig::CLASS_ID)) {
      auto* type = dynamic_cast<CExternalDeviceTypeConfig*>(obj);
      for (uint8_t t = 0; t <= Opt::LAST_COMMAND; ++t) {
        EXPECT_EQ(type->GetCommandConfig(t), ScanCommand(type, t))
            << step << ": " << type->GetExternalDeviceType() << " command " << int(t);
      }
    }
    for (uint8_t t = 0; t <= Opt::LAST_COMMAND; ++t) {
      EXPECT_EQ(Opt::GetCommandAliasObject(t), ScanAlias(t)) << step << ": alias " << int(t);
    }
  }
};

TEST_F(ChildLookupTest, LookupsFollowEveryChangeOfTheChildren) {
  CExternalDeviceTypeConfig* lab1 = Opt::GetDutTypeConfig("Lab1");
  ASSERT_NE(lab1, nullptr);
  CExternalDeviceTypeConfig* second = nullptr;
  CExternalDeviceTypeConfig* third = nullptr;
  CExternalDeviceCommandConfig* extra = nullptr;
  CExternalDeviceCommandConfig* detached = nullptr;
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"loaded", [] {}},
      // A later type of the same name does not hide the first.
      {"second Lab1 added", [&] { second = NewType("Lab1"); }},
      {"first Lab1 renamed", [&] { lab1->SetExternalDeviceType("Lab3"); }},
      // Renamed back, it is again the first of its name, as it comes first among the children.
      {"renamed back", [&] { lab1->SetExternalDeviceType("Lab1"); }},
      {"first Lab1 deleted", [&] { lab1->MarkDelete(); }},
      {"type detached", [&] { options->RemoveObject(second); }},
      {"type attached again, last", [&] { options->AddObject(second); }},
      {"Lab2 renamed to an unused name",
       [&] { Opt::GetDutTypeConfig("Lab2")->SetExternalDeviceType("Moved"); }},
      {"type with an empty name", [&] { third = NewType(""); }},
      {"type cloned", [&] { third->Clone(options); }},
      {"VMachine deleted", [&] { Opt::GetDutTypeConfig("VMachine")->MarkDelete(); }},
      // Command configs: another of a type that exists comes after it; retyping moves it.
      {"extra RESET", [&] { extra = NewCommand(second, Opt::RESET); }},
      {"first RESET deleted", [&] { ScanCommand(second, Opt::RESET)->MarkDelete(); }},
      {"extra retyped", [&] { extra->SetCommand(Opt::CUSTOM3); }},
      {"retyped to the end of the range", [&] { extra->SetCommand(Opt::LAST_COMMAND); }},
      {"a type taken by AddAttrs",
       [&] {
         NewCommand(second, Opt::CUSTOM1)->AddAttrs({{"type", "CUSTOM2"}});
       }},
      {"an unknown type given to AddAttrs",
       [&] {
         NewCommand(second, Opt::CUSTOM4)->AddAttrs({{"type", "X"}});
       }},
      {"command detached",
       [&] {
         detached = ScanCommand(second, Opt::CUSTOM5);
         second->RemoveObject(detached);
       }},
      // Aliases.
      {"alias retyped", [&] { Alias(Opt::CUSTOM1)->SetCommandType(Opt::CUSTOM2); }},
      {"alias deleted", [&] { Alias(Opt::CUSTOM2)->MarkDelete(); }},
      {"alias added",
       [&] {
         dynamic_cast<CExternalDeviceCommandAliasConfig*>(
             CScriptableCreator::Create(CExternalDeviceCommandAliasConfig::CLASS_ID, options))
             ->SetCommandType(Opt::CUSTOM2);
       }},
      {"mapping files read again", [] { CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile(); }},
  };
  for (const auto& step : steps) {
    step.second();
    ExpectLookupsAsScans(step.first);
  }
  // Without a parent nothing deletes it.
  if (detached != nullptr) detached->MarkDelete();
  // The template look-up goes by the same index.
  EXPECT_EQ(Opt::GetTemplateFileName("Moved", Opt::GET_ALLPORTS), "");
  EXPECT_EQ(Opt::GetCommandConfig("Moved", Opt::GET_ALLPORTS),
            ScanCommand(ScanType("Moved"), Opt::GET_ALLPORTS));
}

}  // namespace
