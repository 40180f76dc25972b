#include "library/ExternalDeviceOption.h"

#include "environment/TclInterp.h"
#include "frame/Logging.h"
#include "kelhost/IniFile.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Path.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceOptionSettings.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/SettingsFileWriter.h"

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
using ::kel::framework::CProject;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::KelSystemConfiguration;
using ::kel::framework::Path;

using namespace option_settings;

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

}  // namespace configurator
}  // namespace kel
