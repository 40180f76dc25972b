#include "library/ExternalDeviceOption.h"

#include <chrono>

#include "environment/LocalAddress.h"
#include "environment/ProcessRunner.h"
#include "environment/TclInterp.h"
#include "environment/Workspace.h"
#include "frame/Logging.h"
#include "kelhost/Environment.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/IniFile.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/Path.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/StringUtil.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/SettingsFileWriter.h"
#include "library/TemplateLibrary.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceOption", "framework.Scriptable", kCreatableClass, kDutRoot);

#define EDC_COMMAND_TYPE_ENTRY(name, displayText) EDC_ENUM_ENTRY(CExternalDeviceOption, name, displayText),
const MetaEnumerationEntry kCommandTypeEnumEntries[] = {EDC_COMMAND_TYPES(EDC_COMMAND_TYPE_ENTRY)};
#undef EDC_COMMAND_TYPE_ENTRY

const MetaEnumerationEntry kDeviceVantorTypeEnumEntries[] = {
    EDC_ENUM_ENTRY(CExternalDeviceOption, EXDEVICE_VEXOR, "Vexor"),
};

const MetaEnumerationEntry kEnumFileLocationEntries[] = {
    EDC_ENUM_ENTRY(CExternalDeviceOption, LOCALHOST, "Local Host"),
};

const EnumDef kEnumerations[] = {{"CommandTypeEnum", kCommandTypeEnumEntries},
                                 {"DeviceVantorTypeEnum", kDeviceVantorTypeEnumEntries},
                                 {"EnumFileLocation", kEnumFileLocationEntries}};

// The options live in the settings file, not in the saved project, and stay out of the data model.
constexpr SparsePropertyForm Option(const char* displayName, const char* defaultValue) {
  return Sparse(displayName, defaultValue, "1", "config", "periodic",
                Flags("false", "true", "false", "false", "false"));
}

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceOption, EDC_OPTION_PROPERTIES)

constexpr RelationTagTable kParentProjectRelationTags =
    RelationTags("ParentProject", "ParentChild", "framework.Project", "ExternalDeviceOption", "1", "1");
const RelationDef kRelations[] = {
    {CExternalDeviceOption::REL_PARENT_PROJECT, kParentProjectRelationTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), kEnumerations, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceOption, ::kel::framework::CScriptable, kClassTable)

using ::kel::framework::CIniFile;
using ::kel::framework::CKelSystem;
using ::kel::framework::CProject;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::KelSystemConfiguration;
using ::kel::framework::Path;

namespace {

constexpr const char kSettingsSection[] = "DeviceConfigurator";
constexpr const char kSettingsAppKey[] = "dcApplication";
constexpr const char kSettingsTclSection[] = "system";
constexpr const char kSettingsTclKey[] = "tclLibraryPath";
constexpr const char kConfigAppKey[] = "DeviceConfigurator.dcApplication";
constexpr const char kConfigTclKey[] = "system.tclLibraryPath";
constexpr const char kTestCaseRoot[] = "/Templates/ExternalDevice/Quorvel/test_cases";
constexpr const char kSessionProfileFolder[] = "/Quorvel/session_profiles";
constexpr const char kScriptLibrary[] = "/Templates/ExternalDevice/EDCScript";
// How long RunCommand lets a program run.
constexpr int kRunCommandBoundSec = 10;
constexpr const char kDefaultVantorFolder[] = "../../Quorvel Device Vantor";
constexpr const char kVantorApplication[] = "Vexor.exe";

constexpr const char kNotConfiguredText[] =
    "Device Vantor application hasn't been configured, it needs to be configured in Tools->Options->Device "
    "Vantor menu ";
constexpr const char kNoSearchPathText[] =
    "Unable to initialize TCL lib path; make sure tclsh is in the search path. External Device Configurator "
    "may not run properly";
constexpr const char kTclNotFoundText[] =
    "Failed to find TCL lib path, Verify that the tcl xx.xx.xx interpreter is installed. To set the correct "
    "Tcl/Tk path select Tools>Options>Tcl/Tk in the Trellimark GUI, browse to your Tcl directory, then click "
    "OK";

}  // namespace

CExternalDeviceOption::~CExternalDeviceOption() {
  DelTclInterp(m_tclInterp);
  m_tclInterp = nullptr;
}

// --- Property changes ---

void CExternalDeviceOption::OnPropertyModified(::kel::framework::Property& prop) {
  switch (prop.GetPropertyId()) {
    case PROP_APPLICATION_FILE_NAME:
      OnApplicationFileNameChanged();
      break;
    case PROP_TCL_LIB_PATH:
      OnTclLibPathChanged();
      break;
    default:
      break;
  }
}

void CExternalDeviceOption::OnApplicationFileNameChanged() {
  const std::string application = GetApplicationFileName();
  std::string inFile;
  const bool present = CIniFile::GetKey(GetSettingsFilePath(), kSettingsSection, kSettingsAppKey, "", inFile);
  if (!present || inFile != application) {
    KelSystemConfiguration::AddKey(kConfigAppKey, application);
    try {
      WriteSettingsKey(GetSettingsFilePath(), kSettingsSection, kSettingsAppKey, application);
    } catch (const std::exception&) {
      EDC_LOG_INFO("Fail to write \"dcApplication\" to edcconfig.ini file.");
    }
  }
  EDC_LOG_INFO("Set Vantor Application path to : " << application);
}

void CExternalDeviceOption::OnTclLibPathChanged() {
  const std::string tclLibPath = GetTclLibPath();
  std::string inFile;
  const bool present =
      CIniFile::GetKey(GetSettingsFilePath(), kSettingsTclSection, kSettingsTclKey, "", inFile);
  if (!present || inFile != tclLibPath) KelSystemConfiguration::AddKey(kConfigTclKey, tclLibPath);
  EDC_LOG_INFO("Set TCL lib path to : " << tclLibPath);
}

// --- Joining a project ---

void CExternalDeviceOption::OnRelationModified(::kel::framework::RelationType rel, CScriptable* other,
                                               bool added) {
  if (other == nullptr) return;
  if (rel == ::kel::framework::ParentChild) {
    if (auto* type = dynamic_cast<CExternalDeviceTypeConfig*>(other)) {
      FollowChild(m_typeConfigs, type, type->GetExternalDeviceType(), added);
    } else if (auto* alias = dynamic_cast<CExternalDeviceCommandAliasConfig*>(other)) {
      FollowChild(m_aliases, alias, alias->GetCommandType(), added);
    }
    return;
  }
  if (rel != ::kel::framework::ParentChild.Reverse() || !added) return;
  if (other->GetClassId() != CProject::CLASS_ID) return;
  JoinProject();
}

void CExternalDeviceOption::OnTypeConfigRenamed(CExternalDeviceTypeConfig* type) {
  if (type != nullptr) m_typeConfigs.Rekey(type, type->GetExternalDeviceType());
}

void CExternalDeviceOption::OnAliasRetyped(CExternalDeviceCommandAliasConfig* alias) {
  if (alias != nullptr) m_aliases.Rekey(alias, alias->GetCommandType());
}

void CExternalDeviceOption::JoinProject() {
  for (uint8_t type = TELNET_SESSION_CONNECT; type < LAST_COMMAND; ++type) {
    if (GetCommandAliasObject(type) != nullptr) continue;
    auto* alias = dynamic_cast<CExternalDeviceCommandAliasConfig*>(
        CScriptableCreator::Create(CExternalDeviceCommandAliasConfig::CLASS_ID, this));
    if (alias != nullptr) alias->SetCommandType(type);
  }
  CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile();
  SetCurrentVantorType();
  InitEnvVar();

  if (m_typeConfigs.First(kVirtualMachineType) != nullptr) {
    EDC_LOG_DEBUG("ExternalDeviceTypeConfig object for VMachine already exists");
    return;
  }
  auto* vmachine = dynamic_cast<CExternalDeviceTypeConfig*>(
      CScriptableCreator::Create(CExternalDeviceTypeConfig::CLASS_ID, this));
  if (vmachine != nullptr) {
    vmachine->SetExternalDeviceType(kVirtualMachineType);
    vmachine->SetIsVirtualMachine(true);
  }
}

bool CExternalDeviceOption::SetCurrentVantorType() {
  std::string configured;
  CIniFile::GetKey(GetSettingsFilePath(), kSettingsSection, kSettingsAppKey, "", configured);
  if (!configured.empty()) {
    if (Path::FileExists(configured)) {
      SetApplicationFileName(configured);
      return true;
    }
    EDC_LOG_WARN(configured << " doesn't exist");
    return false;
  }

  std::string candidate;
  const std::string installed = Path::JoinPath(
      Path::JoinPath(CKelSystem::GetApplicationInstallPath(), kDefaultVantorFolder), kVantorApplication);
  if (Path::FileExists(installed)) candidate = Path::GetAbsolutePath(installed);
  if (candidate.empty()) candidate = GetVexorPathFromEnv();
  if (candidate.empty()) {
    EDC_LOG_WARN(kNotConfiguredText);
    return false;
  }
  SetApplicationFileName(Path::GetAbsolutePath(candidate));
  EDC_LOG_DEBUG("ExternalDeviceOption: Set application file name from configuration file " << candidate);
  return true;
}

std::string CExternalDeviceOption::GetVexorPathFromEnv() {
  std::string pathVar;
  if (::kel::framework::EnvGet("PATH", pathVar) != 0 || pathVar.empty()) return std::string();
  for (const std::string& entry :
       ::kel::framework::StringUtil::Tokenize(pathVar, std::string(1, Path::kListSeparator))) {
    const std::string file = Path::JoinPath(entry, kVantorApplication);
    if (Path::FileExists(file)) return Path::GetAbsolutePath(file);
  }
  return std::string();
}

bool CExternalDeviceOption::InitEnvVar() {
  std::string found;
  switch (FindTclLibrary(found)) {
    case TclLibSource::HostConfiguration:
    case TclLibSource::ShellOnPath:
      SetTclLibPath(found);
      return true;
    case TclLibSource::TclLibraryEnv:
      SetTclLibPath(found);
      EDC_LOG_INFO("Get Tcl lib path from \"TCL_LIBRARY\" system enviroment. Set TCL lib path to : "
                   << GetTclLibPath());
      return true;
    case TclLibSource::TclLibPathEnv:
      SetTclLibPath(found);
      EDC_LOG_INFO("Get Tcl lib path from \"TCLLIBPATH\" system enviroment. Set TCL lib path to : "
                   << GetTclLibPath());
      return true;
    case TclLibSource::NoSearchPath:
      EDC_LOG_INFO(kNoSearchPathText);
      return false;
    case TclLibSource::None:
      break;
  }
  EDC_LOG_INFO(kTclNotFoundText);
  return false;
}

// --- Tcl ---

Tcl_Interp* CExternalDeviceOption::GetTclInterp(std::string& message) {
  if (m_tclInterp != nullptr) return m_tclInterp;
  std::string tclLibPath = GetTclLibPath();
  std::string vantorPath;
  const std::string application = Path::GetAbsolutePath(GetApplicationFileName());
  const std::size_t slash = application.rfind('/');
  if (slash != std::string::npos) vantorPath = application.substr(0, slash);
  const std::string scriptPath =
      Path::JoinPath(Path::JoinPath(CKelSystem::GetApplicationCommonDataPath(), kScriptLibrary), "Vexor");
  if (!InitTclInterp(m_tclInterp, tclLibPath, vantorPath, scriptPath, message)) m_tclInterp = nullptr;
  return m_tclInterp;
}

bool CExternalDeviceOption::RunCommand(const std::string& commandLine) {
  ACE_Process process;
  int error = 0;
  if (SpawnCommandLine(process, commandLine, error) == ACE_INVALID_PID) {
    EDC_LOG_WARN("Failed to start the command " << commandLine << "; error: " << error);
    return false;
  }
  if (WaitForExit(process, std::chrono::seconds(kRunCommandBoundSec))) return true;
  EDC_LOG_WARN("Command " << commandLine << " still running after timeout; terminating it now.");
  TerminateAndReap(process);
  return false;
}

std::string CExternalDeviceOption::GetCurrentVantorType() const {
  const ::kel::framework::MetaEnumerationInfo* e =
      GetMetaClassStatic().FindEnumeration("DeviceVantorTypeEnum");
  if (e == nullptr) return std::string();
  // The member name, as the command-type lookups give theirs.
  const auto& names = e->GetValueToStringMap();
  const auto it = names.find(GetCurrentDeviceVantorType());
  return it == names.end() ? std::string() : it->second;
}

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
