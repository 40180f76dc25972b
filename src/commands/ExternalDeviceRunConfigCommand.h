#pragma once
// Replays a recorded test-case file through the Device Vantor on a dummy device linked to the command. Its
// meta-class names framework.PassFailCommand as base. Made by the host's sequencer and run on a command task
// under the task hold.
#include <cstdint>
#include <string>

#include "commands/ExternalDevicePassFailCommand.h"
#include "frame/Export.h"
#include "frame/MetaRegistrar.h"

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

  void SetApplication(uint8_t value) { Set(PROP_APPLICATION, value); }
  uint8_t GetApplication() const { return Get<uint8_t>(PROP_APPLICATION); }
  void SetApplicationFilePath(const std::string& value) { Set(PROP_APPLICATION_FILE_PATH, value); }
  std::string GetApplicationFilePath() const { return Get<std::string>(PROP_APPLICATION_FILE_PATH); }
  void SetExecutionMode(uint8_t value) { Set(PROP_EXECUTION_MODE, value); }
  uint8_t GetExecutionMode() const { return Get<uint8_t>(PROP_EXECUTION_MODE); }
  void SetWorkspace(const std::string& value) { Set(PROP_WORKSPACE, value); }
  std::string GetWorkspace() const { return Get<std::string>(PROP_WORKSPACE); }
  void SetInputFileName(const std::string& value) { Set(PROP_INPUT_FILE_NAME, value); }
  std::string GetInputFileName() const { return Get<std::string>(PROP_INPUT_FILE_NAME); }
  void SetArguments(const std::string& value) { Set(PROP_ARGUMENTS, value); }
  std::string GetArguments() const { return Get<std::string>(PROP_ARGUMENTS); }
  void SetWaitTime(uint32_t value) { Set(PROP_WAIT_TIME, value); }
  uint32_t GetWaitTime() const { return Get<uint32_t>(PROP_WAIT_TIME); }
};

}  // namespace configurator
}  // namespace kel
