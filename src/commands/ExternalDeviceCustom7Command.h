#pragma once
// Custom command 7: runs the test case mapped to CUSTOM7. Made by the host's sequencer and run on a command
// task under the task hold.
#include "commands/ExternalDeviceCustomBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustom7Command : public CExternalDeviceCustomBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3102A000;

  CExternalDeviceCustom7Command() = default;
  ~CExternalDeviceCustom7Command() override = default;

  // The base's defaults, and the user's alias of CUSTOM7 when the project has its options object.
  bool OnInit() override;
  // Runs CUSTOM7's test case and keeps the columns in ExternalDeviceCustom7CommandResults.
  bool DoPassFailRun() override;
};

}  // namespace configurator
}  // namespace kel
