#pragma once
// Brings the recorded test cases and session profiles that the device types point at into the template
// library. Made by the host's sequencer and run under the task hold.
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceSyncMapCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31035000;

  CExternalDeviceSyncMapCommand() = default;
  ~CExternalDeviceSyncMapCommand() override = default;
};

}  // namespace configurator
}  // namespace kel
