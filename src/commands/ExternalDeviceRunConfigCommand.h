#pragma once
// Replays a recorded test-case file through the Device Vantor on a dummy device linked to the command. Its
// meta-class names framework.PassFailCommand as base. Made by the host's sequencer and run on a command task
// under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceRunConfigCommand : public CExternalDevicePassFailCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31033000;
  static constexpr ::kel::framework::PropId PROP_APPLICATION = 0x31033005;
  static constexpr ::kel::framework::PropId PROP_APPLICATION_FILE_PATH = 0x31033006;
  static constexpr ::kel::framework::PropId PROP_EXECUTION_MODE = 0x31033007;
  static constexpr ::kel::framework::PropId PROP_WORKSPACE = 0x31033008;
  static constexpr ::kel::framework::PropId PROP_INPUT_FILE_NAME = 0x31033009;
  static constexpr ::kel::framework::PropId PROP_ARGUMENTS = 0x3103300A;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x3103300B;

  enum RunningModeEnum : uint8_t { BLOCKING = 0 };

  CExternalDeviceRunConfigCommand() = default;
  ~CExternalDeviceRunConfigCommand() override = default;

  EDC_PROPERTY_ACCESSORS(Application, uint8_t, PROP_APPLICATION)
  EDC_PROPERTY_ACCESSORS(ApplicationFilePath, std::string, PROP_APPLICATION_FILE_PATH)
  EDC_PROPERTY_ACCESSORS(ExecutionMode, uint8_t, PROP_EXECUTION_MODE)
  EDC_PROPERTY_ACCESSORS(Workspace, std::string, PROP_WORKSPACE)
  EDC_PROPERTY_ACCESSORS(InputFileName, std::string, PROP_INPUT_FILE_NAME)
  EDC_PROPERTY_ACCESSORS(Arguments, std::string, PROP_ARGUMENTS)
  EDC_PROPERTY_ACCESSORS(WaitTime, uint32_t, PROP_WAIT_TIME)
};

}  // namespace configurator
}  // namespace kel
