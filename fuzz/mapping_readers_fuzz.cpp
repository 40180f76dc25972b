// The mapping-file readers on arbitrary files: the bytes are the alias file and one type's command map of
// a real project. Properties: nothing outside the file reaches the library (the objects read are the same
// whether or not a local file that outside references name exists); a file read only partly is never
// overwritten by the save; a file the save wrote reads whole and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "kelhost/KelSystem.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceTypeConfig.h"

using namespace kel::configurator;
using kel::framework::CScriptable;
using kel::framework::CScriptableCreator;

namespace {

// Named by the seeds' outside references.
constexpr char kCanaryFile[] = "/tmp/edc-fuzz-canary.txt";
constexpr char kCanary[] = "EDCCANARY";

std::string Root() { return edc_fuzz::ScratchDir() + "/Templates/ExternalDevice/Quorvel/test_cases"; }
std::string AliasFile() { return Root() + "/CommandAliasConfig.xml"; }
std::string MapFile() { return Root() + "/Lab1/CommandMap.xml"; }

// Everything the readers took from the files.
std::string Snapshot() {
  std::string all;
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  for (CScriptable* obj : options->GetObjects(CExternalDeviceCommandAliasConfig::CLASS_ID)) {
    if (auto* alias = dynamic_cast<CExternalDeviceCommandAliasConfig*>(obj))
      all += std::to_string(alias->GetCommandType()) + "=" + alias->GetAlias() + "\n";
  }
  CExternalDeviceTypeConfig* type = CExternalDeviceOption::GetDutTypeConfig("Lab1");
  if (type == nullptr) edc_fuzz::Broken("the type's folder was not read");
  for (CScriptable* obj : type->GetObjects(CExternalDeviceCommandConfig::CLASS_ID)) {
    if (auto* command = dynamic_cast<CExternalDeviceCommandConfig*>(obj))
      all += std::to_string(command->GetCommand()) + ":" + command->GetTestCaseFileName() + "\n";
  }
  for (const std::string& ref : type->GetConstSessionProfileRef().GetItems()) all += "ref " + ref + "\n";
  return all;
}

bool Save(std::string& status) {
  auto* command = dynamic_cast<CExternalDeviceSaveCommandMappingCommand*>(
      CScriptableCreator::Create(CExternalDeviceSaveCommandMappingCommand::CLASS_ID));
  if (command == nullptr) edc_fuzz::Broken("no save command");
  command->Execute();
  const bool passed = command->IsPassed();
  status = command->GetStatus();
  command->MarkDelete();
  return passed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  edc_fuzz::QuietLogging();
  edc_fuzz::WriteFile(kCanaryFile, kCanary);
  using kel::framework::CKelSystem;
  CKelSystem::SetTemplateRootPath(edc_fuzz::ScratchDir() + "/templates");
  CKelSystem::SetApplicationCommonDataPath(edc_fuzz::ScratchDir());
  CKelSystem::SetApplicationInstallPath(edc_fuzz::ScratchDir() + "/install/bin");
  std::filesystem::create_directories(Root() + "/Lab1");
  edc_fuzz::WriteFile(Root() + "/Lab1/ping.vxtc", "recorded\n");
  // Held for the process, as a command task holds it.
  static kel::framework::CTaskHold hold;
  if (CScriptableCreator::Create(kel::framework::CProject::CLASS_ID) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  edc_fuzz::WriteFile(AliasFile(), text);
  edc_fuzz::WriteFile(MapFile(), text);
  // The same objects whether or not the local file that outside references name exists.
  std::filesystem::remove(kCanaryFile);
  CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile();
  const std::string without = Snapshot();
  edc_fuzz::WriteFile(kCanaryFile, kCanary);
  CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile();
  if (Snapshot() != without) edc_fuzz::Broken("an outside file reached the library");

  std::string status;
  const bool saved = Save(status);
  const std::string alias = edc_fuzz::ReadFile(AliasFile());
  const std::string map = edc_fuzz::ReadFile(MapFile());
  // Left as it is when read partly: the failure names the file and its bytes stay.
  if (!saved && status.find(AliasFile()) != std::string::npos && alias != text)
    edc_fuzz::Broken("a partly read alias file was overwritten");
  if (!saved && status.find(MapFile()) != std::string::npos && map != text)
    edc_fuzz::Broken("a partly read command map was overwritten");
  if (!saved) return 0;

  // What a save writes reads whole and saves again. One step may still change: an unmapped command is
  // written with template "./" and its session type and time, and the reader stops at a template that is
  // no file, so those two go back to their defaults. From the second save on the bytes stay the same.
  CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile();
  if (!Save(status)) edc_fuzz::Broken("a saved library does not save again: " + status);
  if (edc_fuzz::ReadFile(AliasFile()) != alias) edc_fuzz::Broken("the alias file changed on a second save");
  const std::string second = edc_fuzz::ReadFile(MapFile());
  CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile();
  if (!Save(status)) edc_fuzz::Broken("a library saved twice does not save again: " + status);
  if (edc_fuzz::ReadFile(MapFile()) != second) edc_fuzz::Broken("the command map changed on a third save");
  return 0;
}
