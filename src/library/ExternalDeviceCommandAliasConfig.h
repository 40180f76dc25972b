#pragma once
// The user-visible alias of one command type, read from CommandAliasConfig.xml. A child of the options
// object, rebuilt from the file with every project and never saved. Used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "library/ConfigBase.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCommandAliasConfig : public ConfigBase {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31002000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31002001;
  static constexpr ::kel::framework::PropId PROP_COMMAND_TYPE = 0x31002002;
  static constexpr ::kel::framework::PropId PROP_ALIAS = 0x31002003;

  CExternalDeviceCommandAliasConfig() = default;
  ~CExternalDeviceCommandAliasConfig() override = default;

  // A CommandTypes::CommandTypeEnum value.
  EDC_PROPERTY_ACCESSORS(CommandType, uint8_t, PROP_COMMAND_TYPE)
  EDC_PROPERTY_ACCESSORS(Alias, std::string, PROP_ALIAS)

  // A "CustomizedCommand" element: "type" (a command type's text) and "alias".
  void AddAttrs(AttrList attrs) override;
  // A new command type is told to the options object, which finds aliases by type.
  void OnPropertyModified(::kel::framework::Property& prop) override;
};

}  // namespace configurator
}  // namespace kel
