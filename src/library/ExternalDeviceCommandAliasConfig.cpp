#include "library/ExternalDeviceCommandAliasConfig.h"

#include "frame/CommandTypes.h"
#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceCommandAliasConfig;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceCommandAliasConfig", "framework.Scriptable", kInternalClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceCommandAliasConfig, EDC_COMMAND_ALIAS_CONFIG_PROPERTIES)

constexpr RelationTagTable kParentConfigTags =
    RelationTags("ParentConfig", "ParentChild", "ExternalDeviceOption", "ExternalDeviceCommandAliasConfig",
                 "0", "unbounded");
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCommandAliasConfig, ::kel::framework::CScriptable, kClassTable)

void CExternalDeviceCommandAliasConfig::AddAttrs(AttrList attrs) {
  for (const auto& attr : attrs) {
    if (attr.first == "type") {
      // A text that names no command type leaves the type as it is.
      const int8_t type = CommandTypes::GetCmdType(attr.second);
      // Zero is a valid command type, so just negative results count as unknown. On a new object
      // the type then stays at its default 0, and the alias is still taken.
      if (type >= 0) SetCommandType(static_cast<uint8_t>(type));
    } else if (attr.first == "alias") {
      SetAlias(attr.second);
    }
  }
}

void CExternalDeviceCommandAliasConfig::OnPropertyModified(::kel::framework::Property& prop) {
  if (prop.GetPropertyId() != PROP_COMMAND_TYPE) return;
  if (auto* options = dynamic_cast<CExternalDeviceOption*>(GetParent())) options->OnAliasRetyped(this);
}

}  // namespace configurator
}  // namespace kel
