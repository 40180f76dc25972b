/*
 * Keeps a device type's look-up of command configs, its mapping revision and the options object's
 * name look-up in step with what happens to the type. Change notifications drive it: attaching the
 * type to its options object creates the command configs, and each child or property change moves
 * the revision on. The look-up is keyed by command type, so a command config that changes its type
 * has to report it through OnCommandRetyped, or it would be found under the old one.
 */
#include "library/ExternalDeviceTypeConfig.h"

#include "frame/CommandTypes.h"
#include "kelhost/ConvertToType.h"
#include "kelhost/KelSystem.h"
#include "kelhost/Path.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceOption.h"
#include "library/TemplateLibrary.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceTypeConfig;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceTypeConfig", "framework.Scriptable", kInternalClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceTypeConfig, EDC_TYPE_CONFIG_PROPERTIES)

constexpr RelationTagTable kParentConfigTags = RelationTags(
    "ParentConfig", "ParentChild", "ExternalDeviceOption", "ExternalDeviceTypeConfig", "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceTypeConfig, ::kel::framework::CScriptable, kClassTable)

using ::kel::framework::CScriptable;
using ::kel::framework::Path;

uint64_t CExternalDeviceTypeConfig::NextMappingRevision() {
  // One counter serves all type configs: the first state gets 1 and the next change of whichever
  // config gets 2. It has no lock of its own and relies on the task hold.
  static uint64_t last = 0;
  return ++last;
}

void CExternalDeviceTypeConfig::OnRelationModified(::kel::framework::RelationType rel, CScriptable* other,
                                                   bool added) {
  if (other == nullptr) return;
  if (rel == ::kel::framework::ParentChild) {
    // Moves the revision for children of other classes too, and for removals as well as additions.
    OnMappingChanged();
    if (auto* command = dynamic_cast<CExternalDeviceCommandConfig*>(other))
      FollowChild(m_commands, command, command->GetCommand(), added);
    return;
  }
  // The reverse relation reports this object's own parent. Only attaching creates commands;
  // detaching leaves the children as they are.
  if (rel != ::kel::framework::ParentChild.Reverse() || !added) return;
  if (other->GetClassId() != CExternalDeviceOption::CLASS_ID) return;
  CreateCommandConfigs();
}

void CExternalDeviceTypeConfig::OnPropertyModified(::kel::framework::Property& prop) {
  OnMappingChanged();
  if (prop.GetPropertyId() != PROP_EXTERNAL_DEVICE_TYPE) return;
  // Before the type is attached there is no options object to cast to, so a name set that early is
  // not reported here.
  if (auto* options = dynamic_cast<CExternalDeviceOption*>(GetParent())) options->OnTypeConfigRenamed(this);
}

void CExternalDeviceTypeConfig::OnCommandRetyped(CExternalDeviceCommandConfig* command) {
  if (command != nullptr) m_commands.Rekey(command, command->GetCommand());
}

void CExternalDeviceTypeConfig::CreateCommandConfigs() {
  m_commands.Reserve(CommandTypes::LAST_COMMAND);
  // The position is the command type: 0 telnet connection, 1 SSH connection, 2 stop connection.
  // Reordering the entries would give a command the wrong test case.
  const std::string fixed[] = {TemplateLibrary::FixedTestCase(TemplateLibrary::kTelnetConnection),
                               TemplateLibrary::FixedTestCase(TemplateLibrary::kSshConnection),
                               TemplateLibrary::FixedTestCase(TemplateLibrary::kStopConnection)};
  for (uint8_t type = 0; type < 3; ++type) {
    auto* command = dynamic_cast<CExternalDeviceCommandConfig*>(
        ::kel::framework::CScriptableCreator::Create(CExternalDeviceCommandConfig::CLASS_ID, this));
    if (command == nullptr) continue;
    command->SetCommand(type);
    command->SetHasFixedTestCase(true);
    command->ApplyAttr(CExternalDeviceCommandConfig::Attr::Template, fixed[type], nullptr);
  }
  // Starts from 0 again: types that already have a config are skipped, while a fixed one that
  // could not be created above gets a plain config here.
  for (uint8_t type = 0; type < CommandTypes::LAST_COMMAND; ++type) {
    if (GetCommandConfig(type) != nullptr) continue;
    auto* command = dynamic_cast<CExternalDeviceCommandConfig*>(
        ::kel::framework::CScriptableCreator::Create(CExternalDeviceCommandConfig::CLASS_ID, this));
    if (command != nullptr) command->SetCommand(type);
  }
}

void CExternalDeviceTypeConfig::AddAttrs(AttrList attrs) {
  std::string path;
  uint64_t lastWriteTime = 0;
  // The attributes may come in either order. A bad time throws inside this loop, before either
  // list has grown, so the two lists stay parallel.
  for (const auto& attr : attrs) {
    if (attr.first == "filePath") {
      path = attr.second;
    } else if (attr.first == "lastWriteTime") {
      lastWriteTime = ::kel::framework::ConvertToType<uint64_t>(attr.second);
    }
  }
  // Without a path nothing is added; a path without a time is recorded with time 0.
  if (path.empty()) return;
  GetSessionProfileRef().Add(path);
  GetSessionProfileRefLastWriteTime().Add(lastWriteTime);
}

CExternalDeviceCommandConfig* CExternalDeviceTypeConfig::GetCommandConfig(uint8_t commandType) const {
  return m_commands.First(commandType, [](const CExternalDeviceCommandConfig* c) { return !c->IsDeleted(); });
}

std::string CExternalDeviceTypeConfig::GetTemplateFileName(uint8_t commandType) const {
  const CExternalDeviceCommandConfig* command = GetCommandConfig(commandType);
  if (command == nullptr) return std::string();
  if (command->GetHasFixedTestCase()) return command->GetTestCaseFileName();
  // Only the file name of a mapped test case counts: "old/place/login.xml" is looked for as
  // login.xml in this type's folder.
  const std::string fileName = Path::GetFileName(command->GetTestCaseFileName());
  if (fileName.empty()) return std::string();
  return Path::JoinPath(TemplateLibrary::TypeFolder(GetExternalDeviceType()), fileName);
}

void CExternalDeviceTypeConfig::SetTestCaseFolder(const std::string& folder) {
  if (Path::DirectoryExists(folder)) m_testCaseFolder = folder;
}

}  // namespace configurator
}  // namespace kel
