#pragma once
// Custom command 2: runs the test case mapped to CUSTOM2. Made by the host's sequencer and run on a command
// task under the task hold.
#include "commands/ExternalDeviceCustomBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustom2Command : public CExternalDeviceCustomBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31025000;

  CExternalDeviceCustom2Command() = default;
  ~CExternalDeviceCustom2Command() override = default;

  // The base's defaults, and the user's alias of CUSTOM2 when the project has its options object.
  bool OnInit() override;
  // Runs CUSTOM2's test case and keeps the columns in ExternalDeviceCustom2CommandResults.
  bool DoPassFailRun() override;
};

}  // namespace configurator
}  // namespace kel
