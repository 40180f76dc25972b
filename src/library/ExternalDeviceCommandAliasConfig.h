#pragma once
// The user-visible alias of one command type, read from CommandAliasConfig.xml. A child of the options
// object, rebuilt from the file with every project and never saved. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "library/ConfigBase.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_COMMAND_ALIAS_CONFIG_PROPERTIES(VALUE, LIST)                                 \
  VALUE(CommandType, PROP_COMMAND_TYPE, uint8_t, 0x31002002, State("Command Type", "0"), \
        Enumeration("CommandTypeEnum", &CExternalDeviceOption::GetMetaClassStatic), {})  \
  VALUE(Alias, PROP_ALIAS, std::string, 0x31002003, Config("Alias", ""), {}, {})

class EDC_API CExternalDeviceCommandAliasConfig : public ConfigBase {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31002000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31002001;
  EDC_PROPERTY_MEMBERS(EDC_COMMAND_ALIAS_CONFIG_PROPERTIES)

  CExternalDeviceCommandAliasConfig() = default;
  ~CExternalDeviceCommandAliasConfig() override = default;

  // A CommandTypes::CommandTypeEnum value.

  // A "CustomizedCommand" element: "type" (a command type's text) and "alias".
  void AddAttrs(AttrList attrs) override;
  // A new command type is told to the options object, which finds aliases by type.
  void OnPropertyModified(::kel::framework::Property& prop) override;
};

}  // namespace configurator
}  // namespace kel
