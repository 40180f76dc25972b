#include "library/ExternalDeviceCommandAliasConfig.h"

#include "frame/CommandTypes.h"
#include "options/ExternalDeviceOption.h"

#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceCommandAliasConfig;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceCommandAliasConfig"},
                               {"baseClass", "framework.Scriptable"},
                               {"canCreate", "true"},
                               {"isInternal", "true"},
                               {"noSave", "true"},
                               {nullptr, nullptr}};

const TagEntry kCommandTypeTags[] = {{"name", "CommandType"}, {"displayName", "Command Type"},
                                     {"type", "u8"},          {"default", "0"},
                                     {"minOccurs", "1"},      {"maxOccurs", "1"},
                                     {"category", "state"},   {"onModifyNotifyMode", "queued"},
                                     {"isReadOnly", "true"},  {"noSave", "true"},
                                     {nullptr, nullptr}};

const TagEntry kAliasTags[] = {
    {"name", "Alias"},  {"displayName", "Alias"}, {"type", "string"},     {"default", ""},
    {"minOccurs", "1"}, {"maxOccurs", "1"},       {"category", "config"}, {"onModifyNotifyMode", "periodic"},
    {nullptr, nullptr}};

const PropertyDef kProperties[] = {
    {Self::PROP_COMMAND_TYPE,
     kCommandTypeTags,
     {"CommandTypeEnum", &CExternalDeviceOption::GetMetaClassStatic},
     {}},
    {Self::PROP_ALIAS, kAliasTags, {}, {}},
};

const TagEntry kParentConfigTags[] = {{"name", "ParentConfig"},
                                      {"type", "ParentChild"},
                                      {"srcClassRef", "ExternalDeviceOption"},
                                      {"dstClassRef", "ExternalDeviceCommandAliasConfig"},
                                      {"minOccurs", "0"},
                                      {"maxOccurs", "unbounded"},
                                      {nullptr, nullptr}};
const RelationDef kRelations[] = {{Self::REL_PARENT_CONFIG, kParentConfigTags}};

const ClassTable kClassTable = {kClassTags, {}, kProperties, kRelations, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceCommandAliasConfig, ::kel::framework::CScriptable, kClassTable)

void CExternalDeviceCommandAliasConfig::AddAttrs(AttrList attrs) {
  for (const auto& attr : attrs) {
    if (attr.first == "type") {
      // A text that names no command type leaves the type as it is.
      const int8_t type = CommandTypes::GetCmdType(attr.second);
      if (type >= 0) SetCommandType(static_cast<uint8_t>(type));
    } else if (attr.first == "alias") {
      SetAlias(attr.second);
    }
  }
}

}  // namespace configurator
}  // namespace kel
