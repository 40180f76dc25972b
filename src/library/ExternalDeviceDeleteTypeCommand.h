#pragma once
// Removes a device type: the project's external devices, its type config, its folder and its session
// profiles. Made by the host's sequencer and run under the task hold.
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_DELETE_TYPE_COMMAND_PROPERTIES(VALUE, LIST)                         \
  VALUE(ExternalDeviceType, PROP_EXTERNAL_DEVICE_TYPE, std::string, 0x31037001, \
        Sparse("External Device Type", "", "1", "input", "none"), {}, {})

class EDC_API CExternalDeviceDeleteTypeCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31037000;
  EDC_PROPERTY_MEMBERS(EDC_DELETE_TYPE_COMMAND_PROPERTIES)

  CExternalDeviceDeleteTypeCommand() = default;
  ~CExternalDeviceDeleteTypeCommand() override = default;

  // An empty type, one that is no folder name inside the library, or one without a folder is reported
  // and thrown as a command error.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;

 protected:
  // Every external device of the project, the type config, the folder (a failure to remove it is
  // ignored) and the type's two session profiles.
  void DoRun() override;
};

}  // namespace configurator
}  // namespace kel
