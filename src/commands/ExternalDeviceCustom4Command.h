#pragma once
// Custom command 4: runs the test case mapped to CUSTOM4. Made by the host's sequencer and run on a command
// task under the task hold.
#include "commands/ExternalDeviceCustomBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustom4Command : public CExternalDeviceCustomBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31027000;

  CExternalDeviceCustom4Command() = default;
  ~CExternalDeviceCustom4Command() override = default;

  // The base's defaults, and the user's alias of CUSTOM4 when the project has its options object.
  bool OnInit() override;
  // Runs CUSTOM4's test case and keeps the columns in ExternalDeviceCustom4CommandResults.
  bool DoPassFailRun() override;
};

}  // namespace configurator
}  // namespace kel
