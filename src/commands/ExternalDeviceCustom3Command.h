#pragma once
// Custom command 3: runs the test case mapped to CUSTOM3. Made by the host's sequencer and run on a command
// task under the task hold.
#include "commands/ExternalDeviceCustomBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustom3Command : public CExternalDeviceCustomBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31026000;

  CExternalDeviceCustom3Command() = default;
  ~CExternalDeviceCustom3Command() override = default;

  // The base's defaults, and the user's alias of CUSTOM3 when the project has its options object.
  bool OnInit() override;
  // Runs CUSTOM3's test case and keeps the columns in ExternalDeviceCustom3CommandResults.
  bool DoPassFailRun() override;
};

}  // namespace configurator
}  // namespace kel
