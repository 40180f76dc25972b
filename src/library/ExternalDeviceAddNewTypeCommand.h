#pragma once
// Adds a device type to the template library: its folder, its session profiles, optionally a copy of
// another type, and its type config. Made by the host's sequencer and run under the task hold.
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "kelhost/CollectionProperty.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceAddNewTypeCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31036000;
  static constexpr ::kel::framework::PropId PROP_EXTERNAL_DEVICE_TYPE = 0x31036001;
  static constexpr ::kel::framework::PropId PROP_INHERIT_FROM = 0x31036002;
  static constexpr ::kel::framework::PropId PROP_SESSION_PROFILE_REF = 0x31036003;

  CExternalDeviceAddNewTypeCommand() = default;
  ~CExternalDeviceAddNewTypeCommand() override = default;

  EDC_PROPERTY_ACCESSORS(ExternalDeviceType, std::string, PROP_EXTERNAL_DEVICE_TYPE)
  EDC_PROPERTY_ACCESSORS(InheritFrom, std::string, PROP_INHERIT_FROM)
  EDC_COLLECTION_ACCESSORS(SessionProfileRef, std::string, PROP_SESSION_PROFILE_REF)

  // Refuses an empty or existing type, a type or inherited type that is no folder name inside the library,
  // a missing inherited type and a missing session profile.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;

 protected:
  // The type config, the folder, the profiles, the inherited files and mappings, the sync of the new
  // type, then the mapping files. Nothing is undone when a step fails.
  void DoRun() override;

 private:
  bool Refuse(::kel::framework::CBaseValidationContext& ctx, int line, const std::string& text);
  void Inherit(const std::string& type, const std::string& from);
};

}  // namespace configurator
}  // namespace kel
