// The options object's static lookups: the current project's options object, the library's folders and
// session profiles, command-type texts, device types, mappings and aliases, and the local address.
#include "environment/LocalAddress.h"
#include "environment/Workspace.h"
#include "kelhost/KelSystem.h"
#include "kelhost/Path.h"
#include "kelhost/Project.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceOptionSettings.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/TemplateLibrary.h"

namespace kel {
namespace configurator {

using ::kel::framework::CKelSystem;
using ::kel::framework::CProject;
using ::kel::framework::CScriptable;
using ::kel::framework::Path;
using namespace option_settings;

// --- Static lookups ---

CExternalDeviceOption* CExternalDeviceOption::GetCurrentOptionObject() {
  CProject* project = CProject::GetCurrentActiveInstance();
  if (project == nullptr) return nullptr;
  return dynamic_cast<CExternalDeviceOption*>(project->GetObject(CLASS_ID));
}

std::string CExternalDeviceOption::GetDeviceVantorPath() {
  CExternalDeviceOption* options = GetCurrentOptionObject();
  if (options == nullptr) return std::string();
  const std::string application = Path::GetAbsolutePath(options->GetApplicationFileName());
  const std::size_t slash = application.rfind('/');
  return slash == std::string::npos ? std::string() : application.substr(0, slash);
}

std::string CExternalDeviceOption::GetEdcScriptPath() {
  if (GetCurrentOptionObject() == nullptr) return std::string();
  return Path::JoinPath(Path::JoinPath(CKelSystem::GetApplicationCommonDataPath(), kScriptLibrary), "Vexor");
}

std::string CExternalDeviceOption::GetWorkspace_TclStyle() { return TemplateWorkspacePath(); }

std::string CExternalDeviceOption::GetDutTypePath(const std::string& deviceType) {
  if (GetCurrentOptionObject() == nullptr) return std::string();
  const std::string folder = Path::JoinPath(CKelSystem::GetApplicationCommonDataPath(),
                                            std::string(kTestCaseRoot) + "/" + deviceType);
  return Path::DirectoryExists(folder) ? folder : std::string();
}

std::string CExternalDeviceOption::GetAbsoluteSessionProfile(const std::string& name,
                                                             const std::string& prefix) {
  if (GetCurrentOptionObject() == nullptr) return std::string();
  const std::string folder = Path::JoinPath(TemplateWorkspacePath(), kSessionProfileFolder);
  return Path::JoinPath(folder, prefix + name + ".vxsp");
}

std::string CExternalDeviceOption::GetSessionProfile(const std::string& deviceType, uint8_t sessionType) {
  if (GetCurrentOptionObject() == nullptr) return std::string();
  const char* prefix = TemplateLibrary::ProfilePrefix(sessionType);
  if (prefix == nullptr) return std::string();
  const std::string own = GetAbsoluteSessionProfile(deviceType, prefix);
  if (Path::FileExists(own)) return own;
  const std::string shared = GetAbsoluteSessionProfile("", prefix);
  return Path::FileExists(shared) ? shared : std::string();
}

int8_t CExternalDeviceOption::GetCmdType(const std::string& text) {
  return GetCurrentOptionObject() == nullptr ? -1 : CommandTypes::GetCmdType(text);
}

std::string CExternalDeviceOption::GetCmdTypeName(uint8_t commandType) {
  return GetCurrentOptionObject() == nullptr ? std::string() : CommandTypes::GetCmdTypeName(commandType);
}

CExternalDeviceTypeConfig* CExternalDeviceOption::GetDutTypeConfig(const std::string& deviceType) {
  CExternalDeviceOption* options = GetCurrentOptionObject();
  return options == nullptr ? nullptr : options->m_typeConfigs.First(deviceType);
}

CExternalDeviceCommandConfig* CExternalDeviceOption::GetCommandConfig(const std::string& deviceType,
                                                                      uint8_t commandType) {
  CExternalDeviceTypeConfig* typeConfig = GetDutTypeConfig(deviceType);
  return typeConfig == nullptr ? nullptr : typeConfig->GetCommandConfig(commandType);
}

CScriptable* CExternalDeviceOption::GetCommandAliasObject(uint8_t commandType) {
  CExternalDeviceOption* options = GetCurrentOptionObject();
  return options == nullptr ? nullptr : options->m_aliases.First(commandType);
}

std::string CExternalDeviceOption::GetCommandAlias(uint8_t commandType) {
  auto* alias = dynamic_cast<CExternalDeviceCommandAliasConfig*>(GetCommandAliasObject(commandType));
  return alias == nullptr ? std::string() : alias->GetAlias();
}

std::string CExternalDeviceOption::GetTemplateFileName(const std::string& deviceType, uint8_t commandType) {
  CExternalDeviceOption* options = GetCurrentOptionObject();
  if (options == nullptr) return std::string();
  if (deviceType == kVirtualMachineType) return kVirtualMachineTestCase;
  CExternalDeviceTypeConfig* typeConfig = options->m_typeConfigs.First(deviceType);
  return typeConfig == nullptr ? std::string() : typeConfig->GetTemplateFileName(commandType);
}

std::string CExternalDeviceOption::ChooseLocalAddress(const std::vector<std::string>& addresses,
                                                      const std::string& previous) {
  return ::kel::configurator::ChooseLocalAddress(addresses, previous);
}

std::string CExternalDeviceOption::GetLocaHostIPAddress() { return ChosenLocalAddress(); }

const std::string& CExternalDeviceOption::GetSettingsFilePath() {
  static const std::string path =
      Path::JoinPath(CKelSystem::GetTemplateRootPath(), "/ExternalDevice/edcconfig.ini");
  return path;
}
}  // namespace configurator
}  // namespace kel
