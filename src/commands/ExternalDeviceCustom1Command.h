#pragma once
// Custom command 1: runs the test case mapped to CUSTOM1. Made by the host's sequencer and run on a command
// task under the task hold.
#include "commands/ExternalDeviceCustomBaseCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustom1Command : public CExternalDeviceCustomBaseCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31024000;

  CExternalDeviceCustom1Command() = default;
  ~CExternalDeviceCustom1Command() override = default;

  // The base's defaults, and the user's alias of CUSTOM1 when the project has its options object.
  bool OnInit() override;
  // Runs CUSTOM1's test case and keeps the columns in ExternalDeviceCustom1CommandResults.
  bool DoPassFailRun() override;
};

}  // namespace configurator
}  // namespace kel
