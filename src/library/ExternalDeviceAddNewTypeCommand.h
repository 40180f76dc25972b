#pragma once
// Adds a device type to the template library: its folder, its session profiles, optionally a copy of
// another type, and its type config. Made by the host's sequencer and run under the task hold.
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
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

  void SetExternalDeviceType(const std::string& value) { Set(PROP_EXTERNAL_DEVICE_TYPE, value); }
  std::string GetExternalDeviceType() const { return Get<std::string>(PROP_EXTERNAL_DEVICE_TYPE); }
  void SetInheritFrom(const std::string& value) { Set(PROP_INHERIT_FROM, value); }
  std::string GetInheritFrom() const { return Get<std::string>(PROP_INHERIT_FROM); }
  ::kel::framework::CollectionProperty<std::string>& GetSessionProfileRef() {
    return GetCollection<std::string>(PROP_SESSION_PROFILE_REF);
  }
  const ::kel::framework::CollectionProperty<std::string>& GetSessionProfileRef() const {
    return GetCollection<std::string>(PROP_SESSION_PROFILE_REF);
  }
  const ::kel::framework::CollectionProperty<std::string>& GetConstSessionProfileRef() const {
    return GetCollection<std::string>(PROP_SESSION_PROFILE_REF);
  }
};

}  // namespace configurator
}  // namespace kel
